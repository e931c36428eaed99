/*
 * Runs the ticked tests when the start button is clicked, reading the check boxes through the
 * window services and calling a replaceable CPU test routine.
 */
#include "app/launcher.h"

#include "app/window_services.h"
#include "bench/single_core_run.h"

namespace {

void (*g_cpu_test)() = &RunSingleCoreTest;

bool IsTicked(ControlNumber box) {
  const PropertyValue value = GetControlProperty(form::MainWindow, box, kPropertyChecked, -1);
  // A box counts as ticked when either half of the property value is non-zero.
  return value.low != 0 || value.high != 0;
}

}  // namespace

void SetCpuTestRoutine(void (*routine)()) {
  g_cpu_test = routine != nullptr ? routine : &RunSingleCoreTest;
}

void RunDiskTest() {}

void HandleStartClick() {
  if (IsTicked(form::硬盘测试选择框)) RunDiskTest();
  // The CPU box is read only now, after the disk test.
  if (IsTicked(form::cpu测试选择框)) {
    SetControlProperty(form::MainWindow, form::按钮1, kPropertyDisabled, -1, 1, 0);
    g_cpu_test();
    SetControlProperty(form::MainWindow, form::按钮1, kPropertyDisabled, -1, 0, 0);
  }
}
