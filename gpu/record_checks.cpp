/*
 * Formats log messages in a fixed stack buffer, so text past 2047 characters is cut off.
 */
#include "gpu/record_checks.h"

#include <cstdio>

namespace gpu {

void write_log(LogFunc logger, void* logger_user, const char* format, va_list args) {
  char message[2048];
  std::vsnprintf(message, sizeof message, format, args);
  if (logger)
    logger(message, logger_user);
  else
    std::fprintf(stderr, "gpu: %s\n", message);
}

}  // namespace gpu
