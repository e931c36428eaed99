// 硬件速度测试 Zorvandi: a one-minute single-core CPU benchmark with one window.
#include <cstdio>

#include "app/display_platform.h"
#include "app/shut_down.h"
#include "app/startup.h"

int main() {
  // Without any display Qt would abort; say what is missing instead.
  const PlatformChoice platform = ChoosePlatformFromEnvironment();
  if (!platform.can_open) {
    std::fwrite(kNoDisplayMessage.data(), 1, kNoDisplayMessage.size(), stderr);
    return kNoDisplayExitStatus;
  }
  SetPlatform(platform.platform);
  StartUp();
  // The process ends with the code of the quit request that ended the loop.
  return ShutDown();
}
