/* Runs an installed libJQ_API whose network modules are not there:
 * without_modules <pty of a simulated controller> <its TCP port>. Serial links
 * work from init to shut-down; a network open fails with -1 (and says why on
 * standard error, which the caller reads). */
#include <JQ_API.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: without_modules PTY PORT\n");
    return 2;
  }
  if (JQ_Init() != 0) {
    fprintf(stderr, "without_modules: JQ_Init failed\n");
    return 1;
  }
  int32_t axes = 0;
  if (JQ_Open_UART(argv[1]) != 0 || JQ_Check() != 0 || JQ_Get_Axis_Num(&axes) != 0 || axes <= 0) {
    fprintf(stderr, "without_modules: the serial link does not work\n");
    return 1;
  }
  if (JQ_Open_Net(127, 0, 0, 1, (uint16_t)atoi(argv[2])) != -1 || JQ_Check() != 0) {
    fprintf(stderr, "without_modules: the network open did not fail alone\n");
    return 1;
  }
  if (JQ_Close_UART() != 0 || JQ_DeInit() != 0) {
    fprintf(stderr, "without_modules: shut-down failed\n");
    return 1;
  }
  return 0;
}
