// Put before every test file of the sanitizer builds, compiled once per build folder: GoogleTest and
// the standard headers most tests include. Only headers that change with the compiler belong here, so
// that an edit of the program rebuilds no more than before.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
