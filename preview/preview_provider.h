#pragma once

// The file previewer's one entry point, a C interface so that a host in any language can load it.
// It links the core only: no Qt, no display, nothing written.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum BrindleafPreviewStatus {
    BrindleafPreviewOK = 0,
    BrindleafPreviewUnreadable = 1,
    BrindleafPreviewTooLarge = 2,
    BrindleafPreviewNotText = 3,
};

// What a preview request answers. `data` (the page's UTF-8 bytes) and `error` (one UTF-8 sentence)
// are allocated with malloc and belong to the caller, who frees them with free(); exactly one of
// them is set.
struct BrindleafPreviewReply {
    int status;
    char* data;
    size_t size;
    const char* contentType;  // "text/html", static
    int width;                // the page's content size in pixels
    int height;
    char* error;
};

// Makes the preview page of the file at `path` (a patch as coloured hunks, any other text as it is)
// and returns the status also stored in `reply`.
int brindleaf_preview_provide(const char* path, struct BrindleafPreviewReply* reply);

#ifdef __cplusplus
}
#endif
