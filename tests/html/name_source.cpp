// Compiled, not run, by name_check_test.sh: writes an element whose name is
// the macro ZORVANDI_NAME, and an attribute whose name is ZORVANDI_ATTRIBUTE.
#include "html/markup.h"

#ifndef ZORVANDI_NAME
#define ZORVANDI_NAME "p"
#endif
#ifndef ZORVANDI_ATTRIBUTE
#define ZORVANDI_ATTRIBUTE "class"
#endif

int main() {
  html::Writer out;
  out.Element(ZORVANDI_NAME, {{ZORVANDI_ATTRIBUTE, "value"}}, "text");
  return out.Finish().empty() ? 1 : 0;
}
