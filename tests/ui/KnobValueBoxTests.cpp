/*
 * Types every text from a shared table into every editable knob of a channel-strip panel and of
 * the master panel, the way a user edits a slider's value box, then checks the parameter behind
 * each knob. Each knob is paired with its parameter ID, and the panel is searched for editable
 * sliders to confirm that the list covers them. For each text the parameter is first set to a
 * known value and the message loop drained. The text is then typed, Return is pressed, and the
 * results are read back from the slider, the parameter and the value box.
 */
#include "ui/ChannelStripControlsComponent.h"
#include "ui/MasterControlsComponent.h"

#include "core/PluginProcessor.h"
#include "support/MessageLoop.h"
#include "support/ParameterWatch.h"
#include "support/TestScopes.h"
#include "support/TypedTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct BoundKnob
{
    juce::Slider* slider;
    juce::String parameterId;
};

// Walks the whole component tree depth first, including the children of sliders, and collects only
// sliders whose text box can be edited.
void collectEditableSliders (juce::Component& parent, std::vector<juce::Slider*>& found)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && slider->isTextBoxEditable())
            found.push_back (slider);
        collectEditableSliders (*child, found);
    }
}

// A slider's value box is taken to be its first Label child; the result is nullptr when it has
// none.
juce::Label* valueBoxOf (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

// Types the text into the knob's value box and presses Return, as a user does.
void typeIntoValueBox (juce::Slider& slider, const juce::String& text)
{
    auto* box = valueBoxOf (slider);
    ASSERT_NE (box, nullptr);
    // getCurrentTextEditor returns an editor only while one is showing, so the box is put into
    // editing first.
    box->showEditor();
    auto* editor = box->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // setText with false sends no change message; pressing Return is what commits the text.
    editor->setText (text, false);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
}

// Every text of the table typed into every knob given: the message loop comes back empty, no
// parameter ever holds a non-finite value, text that is not a number leaves the knob and its
// parameter untouched, and the box always shows the text of the knob's (finite) value.
void typeEveryTextIntoEveryKnob (QuillonPluginAudioProcessor& processor, juce::Component& panel,
                                 const std::vector<BoundKnob>& knobs)
{
    std::vector<juce::Slider*> editable;
    collectEditableSliders (panel, editable);
    // Only the count is compared, so the list must hold one entry per editable slider in the
    // panel.
    ASSERT_EQ (editable.size(), knobs.size()) << "an editable knob of the panel is not in the test";

    for (const auto& knob : knobs)
    {
        auto& slider = *knob.slider;
        auto* parameter = processor.parameters.getParameter (knob.parameterId);
        ASSERT_NE (parameter, nullptr) << knob.parameterId;
        const auto range = processor.parameters.getParameterRange (knob.parameterId);

        for (const auto& typed : typed::texts)
        {
            SCOPED_TRACE (knob.parameterId + " <- \"" + typed.text + "\"");
            // A value of its own, not the default, so that a kept value is told from a reset one.
            parameter->setValueNotifyingHost (0.3f);
            // Draining the loop lets the slider catch up with the parameter before its value is
            // read.
            ASSERT_TRUE (dispatchPendingMessages());
            const auto before = (double) range.convertFrom0to1 (parameter->getValue());
            ASSERT_NEAR (slider.getValue(), before, 1.0e-6);

            // The watch counts change and gesture announcements from this one parameter, starting
            // here.
            ParameterWatch watch (juce::Array<juce::AudioProcessorParameter*> { parameter });
            typeIntoValueBox (slider, typed.text);
            EXPECT_TRUE (dispatchPendingMessages()) << "the message loop never emptied";
            EXPECT_EQ (valueBoxOf (slider)->getCurrentTextEditor(), nullptr) << "Return did not close the editor";

            for (auto* p : processor.getParameters())
                EXPECT_TRUE (std::isfinite (p->getValue())) << p->getName (64);

            // A NaN in reads marks text that is no number; slider, parameter and watch must then
            // be unchanged exactly.
            if (std::isnan (typed.reads))
            {
                EXPECT_EQ (slider.getValue(), before);
                EXPECT_EQ ((double) range.convertFrom0to1 (parameter->getValue()), before);
                EXPECT_EQ (watch.changes, 0) << "the parameter announced a change";
                EXPECT_EQ (watch.gestures, 0) << "the parameter announced a gesture";
            }
            else
            {
                // Numbers outside the range are clamped first; half the step interval is allowed
                // for snapping to the step, and an interval of 0 demands an exact match.
                const auto expected = juce::jlimit ((double) range.start, (double) range.end, typed.reads);
                EXPECT_NEAR (slider.getValue(), expected, range.interval / 2.0);
                EXPECT_NEAR ((double) range.convertFrom0to1 (parameter->getValue()), expected, range.interval / 2.0);
            }

            auto* box = valueBoxOf (slider);
            ASSERT_NE (box, nullptr);
            // The box must show the slider's own formatting of its value, not the raw typed text.
            EXPECT_EQ (box->getText(), slider.getTextFromValue (slider.getValue()));
            EXPECT_TRUE (std::isfinite (box->getText().getDoubleValue())) << box->getText();
            EXPECT_FALSE (box->getText().containsIgnoreCase ("nan") || box->getText().containsIgnoreCase ("inf"))
                << box->getText();
        }
    }
}
} // namespace

TEST (KnobValueBox, TypedTextNeverGivesAParameterANonFiniteValueOnAStripPanel)
{
    QuillonPluginAudioProcessor processor;
    const auto& vocal = processor.channelDescriptors.front();
    ASSERT_EQ (vocal.key, "vocal");
    ChannelStripControlsComponent panel (processor, vocal, 0);
    panel.setSize (1130, 200);

    std::vector<BoundKnob> knobs;
    for (const auto& knob : panel.getKnobs())
        knobs.push_back ({ knob->slider.get(), knob->parameterId });
    typeEveryTextIntoEveryKnob (processor, panel, knobs);
}

TEST (KnobValueBox, TypedTextNeverGivesAParameterANonFiniteValueOnTheMasterPanel)
{
    SharedSongScope songScope;
    ConfigFolderScope configScope;
    QuillonPluginAudioProcessor processor;
    MasterControlsComponent panel (processor);
    panel.setSize (640, 508);

    std::vector<BoundKnob> knobs;
    // Four bands with three knobs each plus the output gain make 13 knobs, with IDs such as
    // master_band2_level.
    const char* suffixes[] = { "_threshold", "_level", "_sat" };
    for (int band = 0; band < 4; ++band)
        for (int which = 0; which < 3; ++which)
            knobs.push_back ({ &panel.getBandKnob (band, which),
                               "master_band" + juce::String (band + 1) + suffixes[which] });
    knobs.push_back ({ &panel.getGainKnob(), "master_outputGain" });
    typeEveryTextIntoEveryKnob (processor, panel, knobs);
}
