#include "shell/ScreenLayout.h"

namespace zeplo {

ScreenLayoutRecord ScreenLayout;

} // namespace zeplo
