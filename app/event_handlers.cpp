/*
 * Resolves each event binding's handler name against a fixed table of routines by exact string
 * comparison.
 */
#include "app/event_handlers.h"

#include "app/launcher.h"

namespace {

// The routines that the description may name as event handlers.
struct NamedRoutine {
  const char* name;
  EventHandler routine;
};
constexpr NamedRoutine kRoutines[] = {{"HandleStartClick", &HandleStartClick}};

}  // namespace

void BindEventHandlers(FormDescription& description) {
  for (FormWindow& window : description) {
    for (FormItem& item : window.items) {
      for (EventBinding& binding : item.event_bindings) {
        // Reset first, so a name without a match ends up null even if the binding was bound
        // before.
        binding.routine = nullptr;
        for (const NamedRoutine& named : kRoutines) {
          if (binding.handler == QLatin1String(named.name)) binding.routine = named.routine;
        }
      }
    }
  }
}
