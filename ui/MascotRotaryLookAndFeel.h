#pragma once

#include "ui/QuillonLookAndFeel.h"

// The master panel's output knob look: its own instance, drawn exactly like the house knob.
class MascotRotaryLookAndFeel : public QuillonLookAndFeel
{
};
