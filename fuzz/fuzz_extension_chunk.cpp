// Arbitrary bytes as a data file's extension chunk: reading, then copies,
// finders and resizes of whatever was read. The "EXTN" chunk is found by
// the shared chunk walk (headers only, sizes clipped to the input), so
// mutations anywhere else in the file still reach the reader. Preparation
// is left out on purpose: it opens the libraries the data names and calls
// their init functions, which a fuzzer must not do with names of its own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "chunk_walk.h"
#include "io/extensions/extension_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    std::vector<std::unique_ptr<CExtensionPackage>> packages;
    ForEachChunk(image, [&](const FuzzChunk& chunk) {
        // A refused chunk throws before anything is kept.
        if (chunk.Is("EXTN") && packages.empty()) packages = Extension_ReadChunk(chunk.reader);
    });
    // Nothing may refer to the image once read.
    std::fill(image.begin(), image.end(), 0xEE);

    for (const auto& package : packages) {
        if (!package) continue;
        CExtensionPackage copy;
        copy.Assign(package.get());
        for (int i = 0; i < copy.GetIncludesCount(); ++i) {
            CExtensionFile* file = copy.GetIncludes(i);
            for (int j = 0; j < file->GetFunctionsCount(); ++j) {
                CExtensionFunction* f = file->GetFunction(j);
                package->FunctionFindName(f->GetName());
                package->FunctionFindId(f->GetId());
                for (int t = -1; t <= 17; ++t) f->GetArgType(t);
            }
            file->SetFunctionsCount(file->GetFunctionsCount() / 2);
            file->SetConstantsCount(1);
        }
        copy.SetIncludesCount(copy.GetIncludesCount() + 1);
        package->ConstantFindName("x");
    }
    return 0;
}
