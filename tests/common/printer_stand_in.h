#pragma once
// A print service of the test's own in place of CUPS: its destinations, the
// papers each tells, and the jobs handed to it with their files' text. Set
// for a scope; the service's own calls come back at its end.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/printer.h"

struct printer_stand_in_state {
    std::vector<printer_destination> dests;
    std::map<std::string, printer_paper_info> papers;
    std::vector<printer_target> jobs;    // in the order handed over
    std::vector<std::string> job_texts;  // each job's file
};

inline printer_stand_in_state& printer_stand_in()
{
    static printer_stand_in_state state;
    return state;
}

inline std::vector<printer_destination> printer_stand_in_destinations()
{
    return printer_stand_in().dests;
}

inline bool printer_stand_in_paper_of(const std::string& name, printer_paper_info& info)
{
    const auto it = printer_stand_in().papers.find(name);
    if (it == printer_stand_in().papers.end())
        return false;
    info = it->second;
    return true;
}

inline bool printer_stand_in_submit(const printer_target& target, const char* path, const char*)
{
    printer_stand_in().jobs.push_back(target);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    printer_stand_in().job_texts.push_back(text.str());
    return true;
}

inline printer_paper printer_stand_in_paper(const std::string& name, const std::string& label, INT32 width,
                                            INT32 length, INT32 margin = 0)
{
    printer_paper p;
    p.name = name;
    p.label = label;
    p.width = width;
    p.length = length;
    p.left = p.bottom = p.right = p.top = margin;
    return p;
}

// The stand-in for a scope, emptied at its start and its end: three
// destinations, "studio" the default (A5 and A4, A4 its own, 1200 dpi),
// "office" (A4 and Letter, Letter its own, 300 dpi) and "plotter", which
// tells nothing of its papers.
class printer_stand_in_scope {
public:
    printer_stand_in_scope()
    {
        printer_stand_in() = {};
        printer_stand_in().dests = {{"office", false}, {"studio", true}, {"plotter", false}};
        printer_stand_in().papers["office"] = {{a4(), letter()}, 1, 300};
        printer_stand_in().papers["studio"] = {{a5(), a4()}, 1, 1200};
        g_printer_service = {printer_stand_in_destinations, printer_stand_in_paper_of, printer_stand_in_submit};
    }
    ~printer_stand_in_scope()
    {
        g_printer_service = printer_service_cups();
        printer_stand_in() = {};
    }
    printer_stand_in_scope(const printer_stand_in_scope&) = delete;
    printer_stand_in_scope& operator=(const printer_stand_in_scope&) = delete;

    static printer_paper a4() { return printer_stand_in_paper("iso_a4_210x297mm", "A4", 21000, 29700, 500); }
    static printer_paper letter() { return printer_stand_in_paper("na_letter_8.5x11in", "Letter", 21590, 27940, 500); }
    static printer_paper a5() { return printer_stand_in_paper("iso_a5_148x210mm", "A5", 14800, 21000, 0); }
};
