#pragma once
// A user script run once that makes a module by its class id (as m), runs
// a body on it and deletes it: for end-to-end cases that read or set a
// module's rows from a script.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"

namespace qvk_e2e {

// Runs the program on `folder` with that script; `text` is then its log.
// A program that does not end with 0 is a fatal failure of the step (call
// it inside ASSERT_NO_FATAL_FAILURE).
inline void run_module_script(const start_copy& folder, const std::string& display, const std::string& class_id,
                              const std::string& body, std::string& text)
{
    const std::string log = folder.log();
    ASSERT_EQ(run_script_once(folder, display,
                              "local m = qvk.obj.create_by_cid(\"" + class_id + "\")\n" + body + "qvk.obj.delete(m)\n"),
              0)
        << tail_of(read_text(log));
    text = read_text(log);
}

}  // namespace qvk_e2e
