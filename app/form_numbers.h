// The numbers by which the code names the window, its controls and their
// properties.
#pragma once

#include <cstdint>

using WindowNumber = uint32_t;
using ControlNumber = uint32_t;
using PropertyNumber = uint32_t;

namespace form {

constexpr WindowNumber MainWindow = 0x52010001;
constexpr ControlNumber 标签1 = 0x16010032;
constexpr ControlNumber 编辑框1 = 0x16010006;
constexpr ControlNumber cpu测试选择框 = 0x16010005;
constexpr ControlNumber 硬盘测试选择框 = 0x16010004;
constexpr ControlNumber 按钮1 = 0x16010002;

}  // namespace form

// Properties 0 to 7 are common to every control; kind-specific ones follow.
constexpr PropertyNumber kPropertyLeft = 0;
constexpr PropertyNumber kPropertyTop = 1;
constexpr PropertyNumber kPropertyWidth = 2;
constexpr PropertyNumber kPropertyHeight = 3;
constexpr PropertyNumber kPropertyTag = 4;
constexpr PropertyNumber kPropertyVisible = 5;
constexpr PropertyNumber kPropertyDisabled = 6;
constexpr PropertyNumber kPropertyMousePointer = 7;
constexpr PropertyNumber kPropertyChecked = 18;  // check boxes: ticked or not
