/*
 * Joins the process number and serial: 42 and 7 give ".42-7.tmp".
 */
#include "io/temporary_name.h"

std::string TemporarySuffix(uint32_t process, uint32_t serial)
{
    return "." + std::to_string(process) + "-" + std::to_string(serial) + ".tmp";
}
