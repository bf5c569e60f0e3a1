#include "device/StatusValues.h"

namespace zeplo {

StatusValuesRecord StatusValues;

} // namespace zeplo
