// Arbitrary bytes as a legacy 3D model's text form. A refused text leaves the
// model as it was (one marker entry); an accepted one holds no more entries
// than the text has lines, every kind is a known one, and writing the model
// and reading that text back gives the same kinds and the same integer
// values (reals keep four decimals only, so they are not compared).
#include <cstddef>
#include <cstdint>
#include <string>

#include "render/model_3d.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

size_t Lines(const uint8_t* data, size_t size) {
    size_t lines = 1;
    for (size_t i = 0; i < size; ++i) lines += data[i] == '\n' || data[i] == '\r' || data[i] == 0;
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    C3D_Model model;
    SModelEntry marker;
    marker.kind = eModel_Wall;
    marker.value[0].f = 42;
    model.AddEntry(marker);
    const bool ok = model.LoadFromText(reinterpret_cast<const char*>(data), static_cast<int64_t>(size));
    if (!ok) {
        Check(model.Entries().size() == 1 && model.Entries()[0].kind == eModel_Wall &&
              model.Entries()[0].value[0].f == 42);
        return 0;
    }
    Check(model.Entries().size() <= Lines(data, size));
    for (const SModelEntry& e : model.Entries()) Check(e.kind >= 0 && e.kind < eModel_KindCount);

    const std::string once = model.FileText();
    C3D_Model again;
    Check(again.LoadFromText(once.data(), static_cast<int64_t>(once.size())));
    Check(again.Entries().size() == model.Entries().size());
    for (size_t i = 0; i < model.Entries().size(); ++i) {
        const SModelEntry &a = model.Entries()[i], &b = again.Entries()[i];
        Check(a.kind == b.kind);
        for (int v = 0; v < 10; ++v)
            if (ModelEntry_IsInteger(a.kind, v)) Check(a.value[v].i == b.value[v].i);
    }
    return 0;
}
