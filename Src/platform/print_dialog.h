#pragma once
// The print dialog and the print-setup dialog over the print service
// (printer.h): the destinations in a list, the default one selected; the
// print form adds the number of copies, the setup form the paper and the
// orientation. A window of controls (control_dialog.h), or, when boxes are
// answered by script (QVK_BOX=auto) or no window can be made, the dialog's
// one line and its default answer at once. Calling thread; blocks while the
// window is up.
#include <string>
#include <vector>

#include "base/types.h"
#include "platform/printer.h"

enum class print_dialog_form { print, setup };

// How a dialog ended: Ok with a printer (the target is filled), Cancel, or
// Ok with no printer chosen (the service lists none).
enum class print_dialog_answer { ok, cancel, no_printer };

// Control numbers of the dialogs' windows.
enum : int {
    PRINT_DLG_OK = 1,
    PRINT_DLG_CANCEL = 2,
    PRINT_DLG_PRINTERS = 1100,
    PRINT_DLG_COPIES = 1101,
    PRINT_DLG_PAPERS = 1102,
    PRINT_DLG_PORTRAIT = 1103,
    PRINT_DLG_LANDSCAPE = 1104,
    PRINT_DLG_PRINTERS_UP = 1105,
    PRINT_DLG_PRINTERS_DOWN = 1106,
    PRINT_DLG_PAPERS_UP = 1107,
    PRINT_DLG_PAPERS_DOWN = 1108,
};

// What a dialog holds while it is up: the destinations and the choices made
// among them. A printer's papers and resolution are asked of the service
// when it is chosen.
class print_dialog_choices {
public:
    print_dialog_choices(print_dialog_form form, std::vector<printer_destination> destinations);

    // The printer at `index` of destinations(); out of range: unchanged.
    void choose_printer(INT32 index);
    // The paper at `index` of papers(); out of range: unchanged.
    void choose_paper(INT32 index);
    void set_landscape(bool on) { landscape_ = on; }
    // The copies field as typed: digits only, at most 3 of them.
    void set_copies_text(const std::string& text);

    print_dialog_form form() const { return form_; }
    const std::vector<printer_destination>& destinations() const { return destinations_; }
    const std::vector<printer_paper>& papers() const { return papers_; }
    INT32 printer() const { return printer_; }  // -1: none chosen
    INT32 paper() const { return paper_; }      // -1: none
    bool landscape() const { return landscape_; }
    const std::string& copies_text() const { return copies_text_; }
    // The copies asked for: the field's number, 1 when it holds none.
    INT32 copies() const;

    // The printer chosen and its page; false when no printer is chosen.
    bool target(printer_target& out) const;
    // The dialog's line when it answers by itself ("printer X, 1 copy").
    std::string summary() const;

private:
    print_dialog_form form_;
    std::vector<printer_destination> destinations_;
    std::vector<printer_paper> papers_;  // the chosen printer's, or A4 and Letter
    bool papers_known_ = false;          // the printer told its papers
    INT32 default_paper_ = -1;           // the printer's own, in papers_
    INT32 dpi_ = 0;                      // the chosen printer's resolution, 0 unknown
    INT32 printer_ = -1;
    INT32 paper_ = -1;
    bool landscape_ = false;
    std::string copies_text_ = "1";
};

// Shows the dialog of that form over the service's destinations and waits
// for its answer; Ok fills `target`. The quit (system_boxes_dismiss) closes
// a window that is up as Cancel does, and a later dialog answers Cancel at
// once.
print_dialog_answer print_dialog_run(print_dialog_form form, printer_target& target);
