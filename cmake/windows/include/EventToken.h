// WebView2.h includes the Windows SDK's EventToken.h; mingw-w64 spells that header in lower case,
// and the build machine's file names tell the two apart.
#include <eventtoken.h>
