#pragma once

#include <string>

#include "core/base/error.h"

namespace brindleaf {

// An input of a merge, or a file with conflict markers, that is not text.
class MergeError : public Error {
public:
    static MergeError binaryFile(const std::string& name) {
        return MergeError("“" + name + "” is a binary file and can't be merged as text.");
    }

private:
    using Error::Error;
};

}  // namespace brindleaf
