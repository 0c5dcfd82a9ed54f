#pragma once
// Settings of the web page module: the web library it renders pages with,
// 0 "Global", 1 "WKE", 2 "Awesomium" (the preferences allow 1 and 2).
#include "base/types.h"

extern UINT32 web_lib;
