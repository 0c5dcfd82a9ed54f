// The print and print-setup dialogs (print_dialog.h): the choices, the
// window's controls and its client, and the answer given by script.
// Calling thread.
#include "platform/print_dialog.h"

#include <atomic>
#include <functional>

#include "platform/box.h"
#include "platform/console.h"
#include "platform/control_dialog.h"

// Keeps the choices of the print and print-setup dialogs, shows them in a window of controls and
// turns an accepted answer into a printer target. print_dialog_run builds the choices from the
// printer service's destinations, starting at the default printer or else the first. A client
// object then passes the window's events to the choices and reads back from them what the controls
// show. The choices outlive the client, so the target is made after the window is gone. When no
// window was shown, a scripted answer decides over the same choices.
print_dialog_choices::print_dialog_choices(print_dialog_form form, std::vector<printer_destination> destinations)
    : form_(form), destinations_(std::move(destinations))
{
    INT32 first = destinations_.empty() ? -1 : 0;
    for (size_t i = 0; i < destinations_.size(); i++)
        if (destinations_[i].is_default) {
            first = static_cast<INT32>(i);
            break;
        }
    if (first >= 0)
        choose_printer(first);
    else
        papers_ = printer_papers_common();
    paper_ = papers_.empty() ? -1 : 0;
    if (default_paper_ >= 0)
        paper_ = default_paper_;
}

void print_dialog_choices::choose_printer(INT32 index)
{
    // Choosing the current printer again changes nothing, so a second click on it doesn't reset
    // the paper.
    if (index < 0 || index >= static_cast<INT32>(destinations_.size()) || index == printer_)
        return;
    printer_ = index;
    printer_paper_info info;
    // The papers count as known only when the service has the query, the query succeeds and its
    // list isn't empty. The null test comes first because the later terms call through the
    // pointer.
    papers_known_ = g_printer_service.paper_of != nullptr &&
                    g_printer_service.paper_of(destinations_[static_cast<size_t>(index)].name, info) &&
                    !info.papers.empty();
    dpi_ = info.dpi;
    // The paper chosen stays when the new printer has it too.
    const std::string kept =
        paper_ >= 0 && paper_ < static_cast<INT32>(papers_.size()) ? papers_[static_cast<size_t>(paper_)].name : "";
    // This replaces the list that the kept name came from, so that name has to be a copy made
    // beforehand.
    papers_ = papers_known_ ? info.papers : printer_papers_common();
    // A default index past the end of the list counts as no default. The first paper is then
    // chosen, unless the loop below finds the kept name, which goes before the printer's own
    // default: with A4 as default and Letter kept, Letter stays chosen.
    default_paper_ = papers_known_ && info.default_paper < static_cast<INT32>(papers_.size()) ? info.default_paper : -1;
    paper_ = default_paper_ >= 0 ? default_paper_ : 0;
    for (size_t i = 0; i < papers_.size() && !kept.empty(); i++)
        if (papers_[i].name == kept)
            paper_ = static_cast<INT32>(i);
}

void print_dialog_choices::choose_paper(INT32 index)
{
    if (index >= 0 && index < static_cast<INT32>(papers_.size()))
        paper_ = index;
}

void print_dialog_choices::set_copies_text(const std::string& text)
{
    std::string digits;
    // Keeps the first three digits and drops the rest, so "1a2345" becomes "123".
    for (const char c : text)
        if (c >= '0' && c <= '9' && digits.size() < 3)
            digits += c;
    copies_text_ = digits;
}

INT32 print_dialog_choices::copies() const
{
    // Empty text and "0" both count as one copy. The limit of three digits in set_copies_text
    // keeps std::stoi in range.
    const INT32 n = copies_text_.empty() ? 0 : std::stoi(copies_text_);
    return n > 0 ? n : 1;
}

bool print_dialog_choices::target(printer_target& out) const
{
    // Without a printer, out is left untouched and print_dialog_run answers no_printer.
    if (printer_ < 0)
        return false;
    const std::string& name = destinations_[static_cast<size_t>(printer_)].name;
    if (form_ == print_dialog_form::setup) {
        // Setup uses the chosen paper and orientation, with A4 when the index fits no paper, and
        // its copies are fixed at 1.
        const printer_paper paper =
            paper_ >= 0 && paper_ < static_cast<INT32>(papers_.size()) ? papers_[static_cast<size_t>(paper_)]
                                                                         : printer_paper_a4();
        out = printer_target_make(name, paper, dpi_, landscape_, 1);
        return true;
    }
    // The print form keeps the printer's own paper, upright.
    const printer_paper paper = papers_known_ && default_paper_ >= 0 ? papers_[static_cast<size_t>(default_paper_)]
                                                                      : printer_paper_a4();
    out = printer_target_make(name, paper, dpi_, false, copies());
    return true;
}

// The line for the console and the scripted answer, such as "printer Office, 2 copies" for print
// or "printer Office, paper A4, landscape" for setup.
std::string print_dialog_choices::summary() const
{
    if (printer_ < 0)
        return "no printer";
    std::string line = "printer " + destinations_[static_cast<size_t>(printer_)].name;
    if (form_ == print_dialog_form::print) {
        const INT32 n = copies();
        return line + ", " + std::to_string(n) + (n == 1 ? " copy" : " copies");
    }
    if (paper_ >= 0 && paper_ < static_cast<INT32>(papers_.size()))
        line += ", paper " + papers_[static_cast<size_t>(paper_)].label;
    return line + (landscape_ ? ", landscape" : ", portrait");
}

namespace {

constexpr int ROW_H = 15;  // a list line of the window's font
constexpr int PRINTER_ROWS = 6;
constexpr int PAPER_ROWS = 8;
constexpr int WIDTH = 360;

// A list shown `rows` lines at a time from `top`.
struct list_view {
    int rows;
    int top = 0;
    // Keeps the line `selected` in view.
    void show(int selected)
    {
        if (selected >= 0 && selected < top)
            top = selected;
        if (selected >= top + rows)
            top = selected - rows + 1;
    }
    void page(int by, int count)
    {
        top += by * rows;
        // The limit at 0 has to come last, because a list shorter than the view makes count - rows
        // negative. With 10 lines in 6 rows, a page down from 0 reaches 6 and is drawn back to 4,
        // which keeps the last page full.
        if (top > count - rows)
            top = count - rows;
        if (top < 0)
            top = 0;
    }
};

class print_dialog_client : public control_dialog_client {
public:
    // Both lists start scrolled to the current choice, so a default printer below the sixth line
    // is in view at once. Only a reference is kept, so the choices must outlive the client.
    explicit print_dialog_client(print_dialog_choices& choices) : choices_(choices)
    {
        printers_.show(choices_.printer());
        papers_.show(choices_.paper());
    }
    // Stays false when the quit ended the window, since no button set the answer.
    bool accepted() const { return answer_ == PRINT_DLG_OK; }

    void started(std::function<void()>) override {}
    // Ok and Cancel only record the answer, and finished() then reports the end. Paging moves the
    // view and not the choice, so the chosen line can leave the view.
    void pressed(int id) override
    {
        switch (id) {
        case PRINT_DLG_OK:
        case PRINT_DLG_CANCEL: answer_ = id; break;
        case PRINT_DLG_PORTRAIT: choices_.set_landscape(false); break;
        case PRINT_DLG_LANDSCAPE: choices_.set_landscape(true); break;
        case PRINT_DLG_PRINTERS_UP: printers_.page(-1, printer_count()); break;
        case PRINT_DLG_PRINTERS_DOWN: printers_.page(1, printer_count()); break;
        case PRINT_DLG_PAPERS_UP: papers_.page(-1, paper_count()); break;
        case PRINT_DLG_PAPERS_DOWN: papers_.page(1, paper_count()); break;
        default: break;
        }
    }
    void typed(int id, const std::string& text) override
    {
        if (id == PRINT_DLG_COPIES)
            choices_.set_copies_text(text);
    }
    void list_clicked(int id, int index) override
    {
        if (index < 0)
            return;
        if (id == PRINT_DLG_PRINTERS) {
            choices_.choose_printer(printers_.top + index);
            // The new printer may have a shorter paper list, in which the old top could lie past
            // the end, so scrolling restarts before the chosen paper is brought into view.
            papers_.top = 0;
            papers_.show(choices_.paper());
        } else if (id == PRINT_DLG_PAPERS) {
            choices_.choose_paper(papers_.top + index);
        }
    }
    bool is_checked(int id) override
    {
        // Both boxes are read from one flag, so exactly one of them is checked.
        return id == PRINT_DLG_LANDSCAPE ? choices_.landscape() : id == PRINT_DLG_PORTRAIT && !choices_.landscape();
    }
    std::string text_of(int id) override
    {
        std::string text;
        if (id == PRINT_DLG_COPIES)
            return choices_.copies_text();
        if (id == PRINT_DLG_PRINTERS) {
            const auto& dests = choices_.destinations();
            // Only the visible lines are given, with a line break before each but the first.
            for (int i = printers_.top; i < printer_count() && i < printers_.top + printers_.rows; i++) {
                const printer_destination& d = dests[static_cast<size_t>(i)];
                text += (i > printers_.top ? "\n" : "") + d.name + (d.is_default ? " (default)" : "");
            }
            if (dests.empty())
                text = "(no printer)";
        } else if (id == PRINT_DLG_PAPERS) {
            const auto& papers = choices_.papers();
            for (int i = papers_.top; i < paper_count() && i < papers_.top + papers_.rows; i++)
                text += (i > papers_.top ? "\n" : "") + papers[static_cast<size_t>(i)].label;
        }
        return text;
    }
    int selected_line(int id) override
    {
        // The reverse of list_clicked: an entry number becomes a visible line. It gives -1 when
        // the choice is scrolled out of view.
        const int line = id == PRINT_DLG_PRINTERS ? choices_.printer() - printers_.top
                         : id == PRINT_DLG_PAPERS ? choices_.paper() - papers_.top
                                                  : -1;
        const int rows = id == PRINT_DLG_PRINTERS ? printers_.rows : papers_.rows;
        return line >= 0 && line < rows ? line : -1;
    }
    // The quit closes the window as Cancel does.
    bool finished() override { return answer_ != 0 || system_boxes_dismissed(); }
    int watch_fd() override { return system_boxes_dismiss_fd(); }

private:
    int printer_count() const { return static_cast<int>(choices_.destinations().size()); }
    int paper_count() const { return static_cast<int>(choices_.papers().size()); }

    print_dialog_choices& choices_;
    list_view printers_{PRINTER_ROWS};
    list_view papers_{PAPER_ROWS};
    // 0 means that no button has ended the dialog, so the ids of Ok and Cancel must not be 0.
    int answer_ = 0;
};

// The window's controls of a form, and its height.
std::vector<control_item> dialog_items(print_dialog_form form, int& height)
{
    // The list spans 10 to 320, which leaves room for the paging buttons at 326 to 350 in a window
    // 360 wide.
    const int list_w = WIDTH - 20 - 30;
    const int printers_h = PRINTER_ROWS * ROW_H + 4;
    std::vector<control_item> items = {
        {0, control_kind::label, "Printer", 10, 6, 200, 18},
        {PRINT_DLG_PRINTERS, control_kind::list, "", 10, 26, list_w, printers_h},
        {PRINT_DLG_PRINTERS_UP, control_kind::button, "^", WIDTH - 34, 26, 24, 22},
        {PRINT_DLG_PRINTERS_DOWN, control_kind::button, "v", WIDTH - 34, 26 + printers_h - 22, 24, 22},
    };
    // From here y runs down the window as rows are added, so a row put in between moves the
    // buttons and the height with it.
    int y = 26 + printers_h + 10;
    if (form == print_dialog_form::print) {
        items.push_back({0, control_kind::label, "Copies", 10, y, 60, 22});
        items.push_back({PRINT_DLG_COPIES, control_kind::edit, "", 70, y, 60, 22});
        y += 22 + 16;
    } else {
        const int papers_h = PAPER_ROWS * ROW_H + 4;
        items.push_back({0, control_kind::label, "Paper", 10, y, 200, 18});
        y += 20;
        items.push_back({PRINT_DLG_PAPERS, control_kind::list, "", 10, y, list_w, papers_h});
        items.push_back({PRINT_DLG_PAPERS_UP, control_kind::button, "^", WIDTH - 34, y, 24, 22});
        items.push_back({PRINT_DLG_PAPERS_DOWN, control_kind::button, "v", WIDTH - 34, y + papers_h - 22, 24, 22});
        y += papers_h + 10;
        items.push_back({PRINT_DLG_PORTRAIT, control_kind::check, "Portrait", 10, y, 120, 18});
        items.push_back({PRINT_DLG_LANDSCAPE, control_kind::check, "Landscape", 150, y, 120, 18});
        y += 18 + 16;
    }
    items.push_back({PRINT_DLG_OK, control_kind::button, "Ok", WIDTH - 180, y, 80, 24});
    items.push_back({PRINT_DLG_CANCEL, control_kind::button, "Cancel", WIDTH - 90, y, 80, 24});
    // The height comes to 202 for the print form and 352 for setup.
    height = y + 24 + 10;
    return items;
}

}  // namespace

print_dialog_answer print_dialog_run(print_dialog_form form, printer_target& target)
{
    std::vector<printer_destination> dests;
    // Without this service the list stays empty and the dialog still runs, showing "(no printer)".
    if (g_printer_service.destinations != nullptr)
        dests = g_printer_service.destinations();
    print_dialog_choices choices(form, std::move(dests));
    const char* title = form == print_dialog_form::print ? "Print" : "Print Setup";
    // Tested before a window is opened: once the program quits, the dialog only writes its line to
    // the console and counts as cancelled.
    if (system_boxes_dismissed()) {
        const std::string line = std::string("[box] ") + title + ": " + choices.summary() +
                                 " (not shown: the program quits)\n";
        platform_console_write_n(line.data(), line.size());
        return print_dialog_answer::cancel;
    }
    bool accepted = false;
    bool shown = false;
    if (system_control_dialog_available()) {
        print_dialog_client client(choices);
        int height = 0;
        const std::vector<control_item> items = dialog_items(form, height);
        shown = system_control_dialog_run(title, WIDTH, height, items, client);
        accepted = client.accepted();
    }
    // The script is asked only when no window was shown, so it can't override the user's answer.
    if (!shown)
        accepted = system_box_scripted_answer(title, choices.summary().c_str(), BOX_RESULT_OK) == BOX_RESULT_OK;
    if (!accepted)
        return print_dialog_answer::cancel;
    // Accepting without a printer is told apart from a cancel, and target is written only for ok.
    return choices.target(target) ? print_dialog_answer::ok : print_dialog_answer::no_printer;
}
