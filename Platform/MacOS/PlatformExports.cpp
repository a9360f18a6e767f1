#include "PlatformExports.h"

#include "PlatformClock.h"

PLATFORM_EXPORT void ACFSetTickSource(uint32_t (*inFn)(void* inCtx), void* inCtx)
{
    PlatformSetTickSource(inFn, inCtx);
}
