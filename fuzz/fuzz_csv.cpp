// Arbitrary bytes as a comma-separated file: the grid it gives is as high as
// the text has lines (an unterminated last one included) and every cell is
// a string no longer than the text, or the real 0 a field never reached.
// Text without any byte before a zero makes no grid.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "data/csv_load.h"
#include "data/ds_grid.h"
#include "data/ds_tables.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// Lines as the loader counts them: CR, LF, and CR LF once.
int64_t Lines(const char* text, size_t length) {
    int64_t lines = 0;
    size_t i = 0;
    while (i < length) {
        while (i < length && text[i] != '\r' && text[i] != '\n') ++i;
        ++lines;
        if (i < length) i += text[i] == '\r' && i + 1 < length && text[i + 1] == '\n' ? 2 : 1;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const size_t length = strnlen(text, size);
    const int index = LoadCSVText(text, size);
    if (length == 0) {
        Check(index == -1);
        return 0;
    }
    CDS_Grid* grid = Function_Data_Structures::thegrids.Get(index);
    Check(grid != nullptr);
    Check(grid->Height() == Lines(text, length) && grid->Width() >= 1);
    for (int y = 0; y < grid->Height(); ++y) {
        for (int x = 0; x < grid->Width(); ++x) {
            const RValue* cell = grid->Cell(x, y);
            if (cell->Kind() == VALUE_STRING)
                Check(std::strlen(cell->pRefString->Get()) <= length);
            else
                Check(cell->kind == VALUE_REAL && cell->val == 0);
        }
    }
    delete Function_Data_Structures::thegrids.Detach(index);
    return 0;
}
