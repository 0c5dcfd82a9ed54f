#pragma once
// Text of the calling thread's last system error.

// The system's message for the calling thread's last error code (errno), or
// "strange because err_id is 0" when it is 0. The text lives in a buffer of
// the calling thread, valid until its next call.
const char* get_last_error_string();
