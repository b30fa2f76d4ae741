/*
 * Turns a song's tempo, tuning, key root and mode into the mix report text. A key-table lookup
 * gives a root frequency, scaled when the tuning is 432. That root times the golden-ratio powers
 * gives rounded frequencies, and the beat length divided by the same powers gives times.
 * buildMixReport fills arrays of these once, then writes fixed blocks of lines through ReportText
 * in a set order. Every number passes through roundToDecimals and formatNumber, so the text comes
 * out the same in any locale.
 */
#include "core/MixReport.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace
{
// The golden-ratio powers as the report has always written them (p5 has two decimals).
constexpr std::array<double, 13> p { 0.0, 1.618, 2.618, 4.236, 6.854, 11.09, 17.944,
                                     29.034, 46.979, 76.013, 122.992, 199.005, 321.997 };

// One row of the key table: a lower-case key name and its frequency in Hz.
struct KeyRow
{
    const char* name;
    double hz;
};

// Each key name appears twice, once with "_dur" and once with "_mol", matching the names
// keyRootFrequency builds.
constexpr std::array<KeyRow, 24> keyRootTable { {
    { "c_dur", 32.7 },     { "c_mol", 32.7 },     { "cisz_dur", 34.65 }, { "cisz_mol", 34.65 },
    { "d_dur", 27.5 },     { "d_mol", 27.5 },     { "disz_dur", 29.14 }, { "disz_mol", 29.14 },
    { "e_dur", 30.87 },    { "e_mol", 30.87 },    { "f_dur", 32.7 },     { "f_mol", 32.7 },
    { "fisz_dur", 34.65 }, { "fisz_mol", 34.65 }, { "g_dur", 30.87 },    { "g_mol", 29.14 },
    { "gisz_dur", 25.96 }, { "gisz_mol", 25.96 }, { "a_dur", 27.5 },     { "a_mol", 27.5 },
    { "aisz_dur", 29.14 }, { "aisz_mol", 29.14 }, { "h_dur", 30.87 },    { "h_mol", 30.87 },
} };

// Indexed by the wrapped key root; keyRootFrequency lower-cases these names before searching the
// table.
constexpr std::array<const char*, 12> keyLookupNames { "C", "Cisz", "D", "Disz", "E", "F",
                                                       "Fisz", "G", "Gisz", "A", "Aisz", "H" };

// r0 rounds to whole numbers and r1 to one decimal, both half away from zero with the pre-rounding
// of roundToDecimals.
double r0 (double x) { return roundToDecimals (x, 0); }
double r1 (double x) { return roundToDecimals (x, 1); }

// Appends the report's lines; every value line ends "value \n".
class ReportText
{
public:
    // Holds a reference only, so the string passed in must outlive this object.
    explicit ReportText (std::string& out) : text (out) {}

    // Header lines end in a bare newline, without the trailing space that value lines carry.
    void header (const char* h)
    {
        text += h;
        text += '\n';
    }

    void value (const std::string& key, const std::string& v)
    {
        text += key;
        text += ": ";
        text += v;
        text += " \n";
    }

    // Numbers are written through formatNumber, so 100.0 appears as "100" and 15.5 as "15.5".
    void number (const std::string& key, double v) { value (key, formatNumber (v)); }

    // A value line followed by its " Q" line.
    void withQ (const std::string& key, double v, const char* q)
    {
        // The Q line takes the text as given; for cut lines that text is a slope such as
        // "12dB/octave" rather than a number.
        number (key, v);
        value (key + " Q", q);
    }

private:
    std::string& text;
};

constexpr const char* lowCutSlope = "12dB/octave";
constexpr const char* highCutSlope = "6 dB/octave";
} // namespace

double powerOfTen (int k)
{
    static constexpr std::array<double, 23> table { 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
    // Exponents 0 to 22 come from the literal table; anything else, including negative exponents,
    // goes through std::pow.
    if (k >= 0 && k <= 22)
        return table[(size_t) k];
    return std::pow (10.0, (double) k);
}

double roundHalfAwayFromZero (double v)
{
    // Ties move away from zero: 2.5 gives 3 and -2.5 gives -3.
    return v >= 0.0 ? std::floor (v + 0.5) : std::ceil (v - 0.5);
}

double roundToDecimals (double x, int n)
{
    // Non-finite input and zero are returned unchanged; zero would otherwise send log10 to minus
    // infinity.
    if (! std::isfinite (x) || x == 0.0)
        return x;

    // d is the decimal exponent of the leading digit: 123.456 gives d = 2, and 0.05 gives d = -2.
    const int d = (int) std::floor (std::log10 (std::fabs (x)));
    // Scaling by 10^e moves the leading digit to the fifteenth significant place, so the first
    // rounding keeps 15 significant digits.
    const int e = 14 - d;
    double h;
    // The pre-rounding is used only when 10^e can be divided back down to n decimals, that is,
    // when n < e < n + 15. For x = 123.456 and n = 1, e = 12, so h = round(123456000000000) / 1e11
    // = 1234.56, and the final step gives round(1234.56) / 10 = 123.5.
    if (n < e && e < n + 15)
    {
        h = roundHalfAwayFromZero (x * powerOfTen (e)) / powerOfTen (e - n);
    }
    else
    {
        // Very small or very large magnitudes skip the pre-rounding. For 0.001 with n = 1, e is
        // 17, which fails e < 16, so h = 0.01 and the result is 0.
        h = x * powerOfTen (n);
        // When x times 10^n already has 15 or more digits before the point, x is returned
        // unchanged; 1e20 with n = 0 is an example.
        if (std::fabs (h) >= 1e15)
            return x;
    }
    return roundHalfAwayFromZero (h) / powerOfTen (n);
}

std::string formatNumber (double x)
{
    // to_chars never consults the locale; general format with 14 digits is "%.14g".
    std::array<char, 64> buffer {};
    // Precision 14 in general format keeps up to 14 significant digits and drops trailing zeros,
    // so 1e20 becomes "1e+20".
    const auto result = std::to_chars (buffer.data(), buffer.data() + buffer.size(), x,
                                       std::chars_format::general, 14);
    // A failed conversion writes "0" instead of partial text.
    if (result.ec != std::errc())
        return "0";
    return std::string (buffer.data(), result.ptr);
}

double keyRootFrequency (int keyRoot, bool major)
{
    const int i = wrapKeyRoot (keyRoot);
    // For example, index 1 gives "Cisz", which becomes "cisz", then "cisz_dur" or "cisz_mol" by
    // mode.
    std::string name = keyLookupNames[(size_t) i];
    // Only ASCII capitals are lowered, by hand, so the result does not depend on the locale.
    for (auto& c : name)
        c = (char) (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    name += major ? "_dur" : "_mol";

    for (const auto& row : keyRootTable)
        if (name == row.name)
            return row.hz;
    return keyRootTable[0].hz; // unreachable: every wrapped key has its two rows
}

std::string buildMixReport (const SongInfo& song)
{
    // A tempo that is non-finite, zero or negative is replaced by 120.
    const double T = (std::isfinite (song.tempo) && song.tempo > 0.0) ? song.tempo : 120.0;
    // B is the beat length in milliseconds: 120 BPM gives 500.
    const double B = 60000.0 / T;
    const bool is432 = song.tuning == 432;
    // Any tuning other than 432 counts as 440, so F is either 432/440 or 1.
    const double F = (is432 ? 432.0 : 440.0) / 440.0;
    // With a table value of 27.5 Hz and 440 tuning, R = 27.5.
    const double R = keyRootFrequency (song.keyRoot, song.major) * F;
    // Rh is fixed per tuning and feeds only the drum-bus attack D.
    const double Rh = is432 ? 216.0 : 220.0;

    // F0 is R rounded to a whole number: 27.5 gives 28, because ties round away from zero.
    const double F0 = r0 (R);
    std::array<double, 13> Fk {}, Xk {}, Mk {}, Ak {}, Tk {};
    // The loop starts at 1. Index 0 of Xk, Mk, Ak and Tk stays zero, and Fk[0] is set to F0 after
    // the loop.
    for (size_t k = 1; k <= 12; ++k)
    {
        Fk[k] = r0 (R * p[k]);
        Xk[k] = r1 (R * p[k]);
        // Mk starts from the already rounded F0 rather than R, so it can differ from Xk at the
        // same index.
        Mk[k] = r1 (F0 * p[k]);
        // Tk divides the beat by the powers: B = 500 gives Tk[1] = round(309.02) = 309.
        Tk[k] = r0 (B / p[k]);
    }
    Fk[0] = F0;
    // Ak needs the final Fk[3], so it is filled in a second loop after the first one finishes.
    // With R = 27.5, Fk[3] = round(116.49) = 116, and Ak[6] = r1(100 / 116 × 17.944) = 15.5.
    for (size_t k = 1; k <= 12; ++k)
        Ak[k] = r1 ((100.0 / Fk[3]) * p[k]);

    // With Rh = 220, D = r1(100 / 220 × 46.979) = 21.4.
    const double D = r1 ((100.0 / Rh) * p[8]);
    // S and SL start from the unrounded B / p[1], not from Tk[1]. With B = 500, S = r1(154.51) =
    // 154.5 and SL = r1(154.51 / 6.8) = 22.7.
    const double S = r1 ((B / p[1]) * 0.5);
    const double SL = r1 (((B / p[1]) * 0.5) / 6.8);
    // A quarter beat plus half of a quarter beat: with B = 500, this is 125 + 62.5 = 187.5.
    const double DLY = r1 ((B * 0.25) * 0.5 + (B * 0.25));
    // With R = 27.5, LIM = round(1000 / 27.5 + 1) = round(37.36) = 37.
    const double LIM = r0 ((1000.0 / R) + 1.0);

    // x·pk and Tk − P, applied to already rounded values.
    auto times = [] (double x, size_t k) { return r1 (x * p[k]); };
    // Rounds the difference of two already rounded values to a whole number: 73 − 40.6 gives 32.
    auto minus = [] (double t, double predelay) { return r0 (t - predelay); };

    std::string text;
    // The reserve only avoids repeated growth while appending; the text can still grow past it.
    text.reserve (12000);
    ReportText out (text);
    // The title line is written directly because it carries a trailing space, which header() would
    // not add.
    text += "QUILLON \n";

    // 1. Vocal
    out.header ("Enek");
    out.withQ ("Enek lowcut", Fk[3], lowCutSlope);
    out.withQ ("Enek cut1", Fk[5], "5.0");
    out.withQ ("Enek cut2", Fk[6], "5.0");
    out.withQ ("Enek cut3", Fk[7], "5.0");
    out.withQ ("Enek boost1", Fk[3], "1.0");
    out.withQ ("Enek cut4", Fk[9], "5.0");
    out.withQ ("Enek boost2", Fk[8], "1.0");
    out.withQ ("Enek boost3", Fk[10], "1.0");
    out.number ("Air Saturation", Fk[8]);
    out.number ("Enek attack", Ak[6]);
    out.number ("Enek release", Tk[3]);
    out.value ("Enek ratio", "2.6:1");
    out.value ("Enek knee", "soft");
    out.value ("Enek gain reduction", "-0.6");
    out.value ("Stability Attack", "60");
    out.value ("Stability Release", "400");
    out.number ("Vocal Deesser", Fk[11]);
    out.number ("Delay", DLY);
    out.value ("Feedback", "46");

    // 2. Bass
    out.header ("Basszus");
    out.withQ ("Bass lowcut", Fk[1], lowCutSlope);
    out.withQ ("Bass cut1", Fk[2], "3.5");
    out.withQ ("Bass cut2", Fk[3], "3.5");
    out.withQ ("Bass boost1", Fk[1], "1.0");
    out.withQ ("Bass boost2", Fk[6], "1.0");
    out.withQ ("Bass highcut", Fk[7], highCutSlope);
    out.withQ ("Bass duck", Fk[2], "1.6");
    out.number ("Bass attack", Ak[6]);
    out.number ("Bass release", Tk[3]);
    out.value ("Bass ratio", "4.2:1");
    out.value ("Bass knee", "soft");
    out.value ("Bass gain reduction", "-4.2");
    out.number ("Bass attack2", Ak[6]);
    out.number ("Bass release2", Tk[3]);
    out.value ("Bass ratio2", "1.6:1");
    out.value ("Bass knee2", "hard");

    // 3. Instrument bus
    out.header ("Kiseret");
    out.withQ ("Kiseret lowcut", Fk[4], lowCutSlope);
    out.withQ ("Kiseret cut", Fk[8], "3.5");
    out.withQ ("Kiseret boost", Fk[9], "1.0");
    out.withQ ("Kiseret highcut", Fk[11], highCutSlope);
    out.number ("Kiseret attack", Ak[4]);
    out.number ("Kiseret release", Tk[2]);
    out.value ("Kiseret ratio", "1.62:1");
    out.value ("Kiseret knee", "soft");
    out.value ("Kiseret gain reduction", "-1.6");

    // 4. Melody bus
    out.header ("Diszito");
    out.withQ ("Diszito lowcut", Fk[5], lowCutSlope);
    out.withQ ("Diszito boost1", Fk[7], "1.0");
    out.withQ ("Diszito boost2", Fk[11], "1.0");
    out.withQ ("Diszito highcut", Fk[12], highCutSlope);
    out.number ("Diszito attack", Ak[5]);
    out.number ("Diszito release", Tk[4]);
    out.value ("Diszito ratio", "1.6:1");
    out.value ("Diszito knee", "soft");
    out.value ("Diszito gain reduction", "-1.6");

    // 5. Kick
    out.header ("Labdob");
    out.withQ ("Labdob lowcut", Fk[0], lowCutSlope);
    out.withQ ("Labdob cut", Fk[1], "3.5");
    out.withQ ("Labdob boost1", Fk[2], "1.0");
    out.withQ ("Labdob boost2", Fk[9], "1.0");
    out.withQ ("Labdob highcut", Fk[11], highCutSlope);
    out.number ("Sub Resonance", Fk[2]);
    out.number ("Labdob attack", Ak[8]);
    out.number ("Labdob release", Tk[7]);
    out.value ("Labdob ratio", "4.2:1");
    out.value ("Labdob knee", "soft");
    out.value ("Labdob gain reduction", "-2.6");
    out.number ("Labdob attack2", Ak[8]);
    out.number ("Labdob release2", Tk[7]);
    out.value ("Labdob ratio2", "1.6:1");
    out.value ("Labdob knee2", "hard");
    out.number ("Labdob sustain", S);

    // 6. Snare
    out.header ("Pergo");
    out.withQ ("Pergo lowcut", Fk[2], lowCutSlope);
    out.withQ ("Pergo boost1", Fk[3], "1.0");
    out.withQ ("Pergo cut", Fk[5], "3.5");
    out.withQ ("Pergo boost2", Fk[9], "1.0");
    out.withQ ("Pergo boost3", Fk[11], "0.6");
    out.withQ ("Pergo highcut", Fk[12], highCutSlope);
    out.number ("Snap Saturation", Fk[9]);
    out.number ("SynthLayer decay", SL);
    out.number ("Snare SynthLayer", Fk[11]);
    out.number ("Pergo attack", Ak[5]);
    out.number ("Pergo release", Tk[4]);
    out.value ("Pergo ratio", "1.6:1");
    out.value ("Pergo knee", "soft");
    out.value ("Pergo gain reduction", "-2.6");
    out.number ("Pergo attack2", Ak[5]);
    out.number ("Pergo release2", Tk[4]);
    out.value ("Pergo ratio2", "1.6:1");
    out.value ("Pergo knee2", "hard");
    out.number ("Pergo sustain", S);

    // 7. Hi-hat
    out.header ("Labcin");
    out.withQ ("Labcin lowcut", Fk[5], lowCutSlope);
    out.withQ ("Labcin cut", Fk[6], "3.5");
    out.withQ ("Labcin boost", Fk[11], "1.0");
    out.withQ ("Labcin highcut", Fk[12], highCutSlope);
    out.number ("Labcin attack", Ak[3]);
    out.number ("Labcin release", Tk[8]);
    out.value ("Labcin ratio", "1.62:1");
    out.value ("Labcin knee", "soft");
    out.value ("Labcin gain reduction", "-1.6");

    // 8 to 11. Toms: each tom a step lower than the one before.
    for (size_t n = 1; n <= 4; ++n)
    {
        // For n = 1 to 4, the low cut and first boost use Fk[3] down to Fk[0], the second boost
        // uses Fk[9] down to Fk[6], the high cut uses Fk[11] down to Fk[8], and the attack uses
        // Ak[5] up to Ak[8]. Since n never exceeds 4, 4 − n cannot wrap below zero.
        const std::string prefix = "Tam" + std::to_string (n) + " ";
        // The header is the prefix without its trailing space, for example "Tam1".
        out.header (("Tam" + std::to_string (n)).c_str());
        out.withQ (prefix + "lowcut", Fk[4 - n], lowCutSlope);
        out.withQ (prefix + "cut1", Fk[4], "3.5");
        out.withQ (prefix + "cut2", Fk[5], "3.5");
        out.withQ (prefix + "boost1", Fk[4 - n], "1.0");
        out.withQ (prefix + "boost2", Fk[10 - n], "1.0");
        out.withQ (prefix + "highcut", Fk[12 - n], highCutSlope);
        out.number (prefix + "attack", Ak[4 + n]);
        out.number (prefix + "release", Tk[3]);
        out.value (prefix + "ratio", "4.24:1");
        out.value (prefix + "knee", "soft");
        out.value (prefix + "gain reduction", "-2.6");
        out.number (prefix + "sustain", S);
    }

    // 12. Overheads
    out.header ("Overhead");
    out.withQ ("Overhead lowcut", Fk[4], lowCutSlope);
    out.withQ ("Overhead boost1", Fk[4], "1.0");
    out.withQ ("Overhead cut", Fk[9], "3.5");
    out.withQ ("Overhead boost2", Fk[12], "1.0");
    out.withQ ("Overhead highcut", Fk[12], highCutSlope);
    out.number ("Overhead attack", Ak[4]);
    out.number ("Overhead release", Tk[2]);
    out.value ("Overhead ratio", "1.62:1");
    out.value ("Overhead knee", "soft");
    out.value ("Overhead gain reduction", "-1.6");

    // 13. Drum bus
    out.header ("Dobbusz");
    out.number ("Dobbusz attack", D);
    out.number ("Dobbusz release", Tk[2]);
    out.value ("Dobbusz ratio", "1.62:1");
    out.value ("Dobbusz knee", "soft");
    out.value ("Dobbusz gain reduction", "-1.6");

    // 14. Backing-vocals bus and its room. The three "  Comp" keys carry two spaces.
    out.header ("Backing Vocals Bus");
    out.withQ ("Backing Voc Low Cut", Fk[5], lowCutSlope);
    out.number ("Backing Voc Air", Fk[10]);
    out.withQ ("Backing Voc High Cut", Fk[12], highCutSlope);
    out.number ("Backing Voc  Comp Attack", Ak[4]);
    out.number ("Backing Voc  Comp Release", Tk[2]);
    out.value ("Backing Voc  Comp Ratio", "4.2:1");
    out.value ("Backing Voc Comp Knee", "soft");
    out.number ("Backing Voc DeEsser", Fk[11]);
    {
        // Ak[6] is multiplied by p[1] twice, with one-decimal rounding after each step: 15.5 gives
        // 25.1, then 40.6.
        const double predelay = times (times (Ak[6], 1), 1);
        out.number ("Backing Voc Predelay", predelay);
        // The decay is the release Tk[4] minus the predelay, so with Tk[4] = 73 and a predelay of
        // 40.6 it is 32.
        out.number ("Backing Voc Decay", minus (Tk[4], predelay));
    }
    out.withQ ("Backing Voc Room Low Cut", Fk[6], lowCutSlope);
    out.withQ ("Backing Voc Room High Cut", Fk[11], highCutSlope);

    // 15. Master
    out.header ("Maszter");
    out.withQ ("Master lowcut", Fk[0], lowCutSlope);
    out.number ("Master crossover1", Xk[3]);
    out.number ("Master crossover2", Xk[7]);
    out.number ("Master crossover3", Xk[11]);
    {
        // Entry b feeds "Master band" b+1, so the first entry is band 1. Only band 3 uses the
        // power p[2].
        const std::array<double, 4> bandAttack { times (Ak[8], 1), times (Ak[5], 1), times (Ak[6], 2),
                                                 times (Ak[4], 1) };
        // Band releases are taken from the already rounded Tk values without further rounding.
        const std::array<double, 4> bandRelease { Tk[3], Tk[1], Tk[2], Tk[1] };
        for (size_t b = 0; b < 4; ++b)
        {
            const std::string prefix = "Master band" + std::to_string (b + 1) + " ";
            out.number (prefix + "attack", bandAttack[b]);
            out.number (prefix + "release", bandRelease[b]);
            out.value (prefix + "ratio", "1.6:1");
            out.value (prefix + "knee", "soft");
            out.value (prefix + "gain reduction", "-1.6");
        }
    }
    out.number ("Master mcut1", Mk[9]);
    out.number ("Master mcut2", Mk[10]);
    out.number ("Master mcut3", Mk[11]);
    text += "Master lim release: " + formatNumber (LIM) + "\n"; // the one line without a trailing space

    // 16 to 19. Rooms
    struct RoomBlock
    {
        const char* header;
        const char* prefix;
        double predelay;
        double release;
        double lowCut;
        double highCut;
    };
    // Each room's header and key prefix are separate strings, for example the header "Enek Room"
    // and the prefix "Enek".
    const std::array<RoomBlock, 4> roomBlocks { {
        { "Enek Room", "Enek", times (Ak[6], 1), Tk[3], Fk[5], Fk[11] },
        { "Kisero Room", "Kisero", times (Ak[4], 1), Tk[5], Fk[4], Fk[8] },
        { "Dob Room", "Dob", times (D, 1), Tk[2], Fk[3], Fk[11] },
        { "Diszito Room", "Diszito", times (times (Ak[6], 1), 1), Tk[4], Fk[6], Fk[11] },
    } };
    for (const auto& room : roomBlocks)
    {
        const std::string prefix = std::string (room.prefix) + " ";
        out.header (room.header);
        out.number (prefix + "predelay", room.predelay);
        // Each room's decay is its release time minus its own predelay, rounded to a whole number
        // by minus.
        out.number (prefix + "decay", minus (room.release, room.predelay));
        out.withQ (prefix + "room lowcut", room.lowCut, lowCutSlope);
        out.withQ (prefix + "room highcut", room.highCut, highCutSlope);
    }

    return text;
}
