// 硬件速度测试 Zorvandi: a one-minute single-core CPU benchmark with one window.
#include "app/shut_down.h"
#include "app/startup.h"

int main() {
  StartUp();
  // The process ends with the code of the quit request that ended the loop.
  return ShutDown();
}
