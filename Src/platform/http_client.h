#pragma once
// Asynchronous HTTP transfers on libcurl: each request runs on a worker
// thread of its own and hands its response to the requesting thread through
// a shared record guarded by a mutex. Only http and https are spoken (on
// redirects too), TLS peers are verified and nothing is printed.
#include <memory>
#include <string>
#include <utility>
#include <vector>

enum class http_auth { none = 0, basic = 1, digest = 2, ntlm = 3, bearer = 4 };

struct http_request {
    std::string method = "GET";  // GET, POST, PUT, PATCH or DELETE
    std::string url;
    std::string body;  // sent by POST, PUT and PATCH
    std::vector<std::pair<std::string, std::string>> headers;
    http_auth auth = http_auth::none;
    std::string user;
    std::string password;
    std::string token;
    // Not empty: the body is written into this file (created or truncated).
    std::string download_path;
    // Seconds the whole transfer may take; 0 or less: no limit (the default).
    double timeout_seconds = 0;
    // How the time-out hook names the request.
    std::string label;
};

struct http_response {
    long status_code = 0;  // 0 when no HTTP response was received
    std::string text;
    std::string url;       // the effective URL
    double elapsed = 0;    // seconds
    bool timed_out = false;  // ended by the request's time-out
    // A download whose file could not be created or written whole: why
    // ("the download's file <path> can't be created: <reason>"); empty
    // otherwise. The status stays the one the server gave.
    std::string file_error;
};

struct http_pending;
using http_handle = std::shared_ptr<http_pending>;

// Starts the transfer and returns at once; null when no worker could start.
http_handle http_start(http_request request);
// True once the transfer has ended, successfully or not. Never waits.
bool http_ready(const http_handle& handle);
// The response of an ended transfer (moved out); an empty response before.
http_response http_take(const http_handle& handle);
// The number of transfers still running (for tests and the exit path).
int http_running_count();
// Called on the transfer's worker when its time-out ended it, with the
// request's label and time-out; set by the layer that issues requests (null:
// nothing is said).
extern void (*http_timed_out_hook)(const char* label, double seconds);
// Called on the transfer's worker when a download's file could not be
// created or written, with the response's file_error; set by the same layer
// (null: nothing is said).
extern void (*http_file_failed_hook)(const char* file_error);
