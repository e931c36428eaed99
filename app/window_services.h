// The services the tests use on the loaded MainWindow: read and write a
// control's property by number and append text to an edit box. The fourth,
// ProcessEvents, shares the event loop's state and is declared in
// event_loop.h. Every failure ends in ReportFatalError; no service returns an
// error to its caller. All of them run on the event-loop thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "app/form_numbers.h"

// A property value: a 64-bit quantity in two 32-bit words.
struct PropertyValue {
  uint32_t low = 0;
  uint32_t high = 0;
};

PropertyValue GetControlProperty(WindowNumber window, ControlNumber control,
                                 PropertyNumber property, int32_t index);
void SetControlProperty(WindowNumber window, ControlNumber control, PropertyNumber property,
                        int32_t index, uint32_t value_low, uint32_t value_high);

// Appends the texts, in order, at the very end of an edit box. "\r\n" is a
// line break.
void AppendText(WindowNumber window, ControlNumber control,
                std::initializer_list<std::string_view> texts);
