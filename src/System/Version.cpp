#include "System/Version.h"
