// Printing a directory panel: every row the panel shows, in its order and
// filter, over as many pages as needed, each page headed by the title
// ("Elenco telefonico") and the column headers.
//
// Threading: window thread.
#pragma once

#include <QString>

#include "base/StringTable.h"
#include "directory/DirectoryView.h"

class QPagedPaintDevice;

namespace zy {

// Prints the view's rows on `device` (a QPrinter, or a QPdfWriter in
// tests). Returns the number of pages; 0 when the device cannot be painted
// on.
int PrintDirectory(QPagedPaintDevice& device, const DirectoryView& view, const QString& title,
                   Language language);

}  // namespace zy
