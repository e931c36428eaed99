// The binding of the event handlers that a form description names to the
// program's routines (the table of routines is beside the definition).
#pragma once

#include "app/form_description.h"

// Binds each named handler to its routine; a name without a routine is bound
// to none.
void BindEventHandlers(FormDescription& description);
