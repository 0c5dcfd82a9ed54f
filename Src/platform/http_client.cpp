// Asynchronous HTTP transfers on libcurl. Each transfer owns its curl handle
// on its worker thread; the only state shared with the requesting thread is
// the pending record, read and written under its mutex. libcurl (and the
// TLS, directory and Kerberos libraries it brings) is loaded by the first
// transfer's worker, not at the program's start.
#include "platform/http_client.h"

// Plain calls: the header's type-checking macros would call the library's
// own names.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/library.h"

struct http_pending {
    std::mutex mutex;
    bool done = false;
    http_response response;
};

namespace {

std::atomic<int> running_count{0};

// At process exit, the transfers still running get a short while to end, so
// that no worker is cut off in the middle of the library's teardown. It is
// set with atexit once the library is started (see http_start), so it runs
// before the exit handlers that the library and its TLS library set, which
// free the locks a worker still takes.
void exit_wait()
{
    for (int i = 0; i < 200 && running_count.load() > 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

#define CURL_CALLS(F)    \
    F(curl_easy_cleanup)  \
    F(curl_easy_getinfo)  \
    F(curl_easy_init)     \
    F(curl_easy_perform)  \
    F(curl_easy_setopt)   \
    F(curl_global_init)   \
    F(curl_slist_append)  \
    F(curl_slist_free_all)

struct curl_call_table {
    CURL_CALLS(LIBRARY_CALL_MEMBER)
};

curl_call_table curl_calls;

// The library bound and initialised once, by the first worker; false when
// it cannot be loaded (every transfer then ends with no response). The
// library's global start is part of the same once.
bool curl_init_once()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        const C_PCHAR files[] = {"libcurl.so.4"};
#define CURL_CALL_ROW(name) LIBRARY_CALL_ROW(curl_calls, name)
        const library_call rows[] = {CURL_CALLS(CURL_CALL_ROW)};
#undef CURL_CALL_ROW
        ready = system_library_bind(files, 1, rows, sizeof rows / sizeof rows[0], nullptr) &&
                curl_calls.curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    });
    return ready;
}

size_t write_to_string(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// A download's file: where the body goes, and the first failure to put it
// there (errno; 0 while none).
struct download_file {
    FILE* file = nullptr;
    int error = 0;
};

// A short count ends the transfer with CURLE_WRITE_ERROR.
size_t write_to_file(char* data, size_t size, size_t count, void* user)
{
    auto* out = static_cast<download_file*>(user);
    const size_t written = std::fwrite(data, 1, size * count, out->file);
    if (written != size * count && out->error == 0)
        out->error = errno ? errno : EIO;
    return written;
}

// A download whose file could not be made: the body is read to its end (so
// the status is the server's) and dropped.
size_t write_nowhere(char*, size_t size, size_t count, void*)
{
    return size * count;
}

std::string file_failure(const std::string& path, const char* what, int error)
{
    return "the download's file " + path + " " + what + ": " + std::strerror(error);
}

void run(http_request request, const http_handle& pending)
{
    http_response response;
    CURL* curl = curl_init_once() ? curl_calls.curl_easy_init() : nullptr;
    download_file file;
    curl_slist* headers = nullptr;
    if (curl) {
        curl_calls.curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_calls.curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_calls.curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_calls.curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_calls.curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_calls.curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_calls.curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        if (request.timeout_seconds > 0)
            curl_calls.curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, (long)(request.timeout_seconds * 1000.0 + 0.5));
        if (request.method == "POST" || request.method == "PUT" || request.method == "PATCH") {
            curl_calls.curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)request.body.size());
            curl_calls.curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
        }
        if (request.method != "GET" && request.method != "POST")
            curl_calls.curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        for (const auto& [name, value] : request.headers)
            headers = curl_calls.curl_slist_append(headers, (name + ": " + value).c_str());
        if (headers)
            curl_calls.curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        switch (request.auth) {
        case http_auth::basic:
        case http_auth::digest:
        case http_auth::ntlm:
            curl_calls.curl_easy_setopt(curl, CURLOPT_HTTPAUTH,
                                        request.auth == http_auth::basic    ? CURLAUTH_BASIC
                                        : request.auth == http_auth::digest ? CURLAUTH_DIGEST
                                                                            : CURLAUTH_NTLM);
            curl_calls.curl_easy_setopt(curl, CURLOPT_USERNAME, request.user.c_str());
            curl_calls.curl_easy_setopt(curl, CURLOPT_PASSWORD, request.password.c_str());
            break;
        case http_auth::bearer:
            curl_calls.curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BEARER);
            curl_calls.curl_easy_setopt(curl, CURLOPT_XOAUTH2_BEARER, request.token.c_str());
            break;
        case http_auth::none:
            break;
        }
        if (!request.download_path.empty()) {
            file.file = std::fopen(request.download_path.c_str(), "wb");
            if (file.file == nullptr)
                response.file_error = file_failure(request.download_path, "can't be created", errno);
            curl_calls.curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, file.file ? write_to_file : write_nowhere);
            curl_calls.curl_easy_setopt(curl, CURLOPT_WRITEDATA, &file);
        } else {
            curl_calls.curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_to_string);
            curl_calls.curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.text);
        }
        const CURLcode code = curl_calls.curl_easy_perform(curl);
        long status = 0;
        curl_calls.curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        response.status_code = code == CURLE_OK || code == CURLE_WRITE_ERROR ? status : 0;
        response.timed_out = code == CURLE_OPERATION_TIMEDOUT;
        char* effective = nullptr;
        if (curl_calls.curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            response.url = effective;
        double total = 0;
        curl_calls.curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME, &total);
        response.elapsed = total;
        if (file.file) {
            // What the buffer still held is written by the close.
            if (std::fclose(file.file) != 0 && file.error == 0)
                file.error = errno ? errno : EIO;
            if (file.error != 0)
                response.file_error = file_failure(request.download_path, "can't be written whole", file.error);
        }
        curl_calls.curl_slist_free_all(headers);
        curl_calls.curl_easy_cleanup(curl);
    }
    if (response.timed_out && http_timed_out_hook)
        http_timed_out_hook(request.label.c_str(), request.timeout_seconds);
    if (!response.file_error.empty() && http_file_failed_hook)
        http_file_failed_hook(response.file_error.c_str());
    std::lock_guard<std::mutex> lock(pending->mutex);
    pending->response = std::move(response);
    pending->done = true;
}

}  // namespace

void (*http_timed_out_hook)(const char* label, double seconds) = nullptr;
void (*http_file_failed_hook)(const char* file_error) = nullptr;

http_handle http_start(http_request request)
{
    auto pending = std::make_shared<http_pending>();
    // The library is started here, on the caller's thread, not by a worker
    // that the process's exit could overtake in the middle of it; the exit
    // wait comes after the handlers that start sets.
    static std::once_flag exit_wait_once;
    if (curl_init_once())
        std::call_once(exit_wait_once, [] { std::atexit(exit_wait); });
    try {
        running_count++;
        std::thread([request = std::move(request), pending]() mutable {
            run(std::move(request), pending);
            running_count--;
        }).detach();
    } catch (...) {
        running_count--;
        return nullptr;
    }
    return pending;
}

bool http_ready(const http_handle& handle)
{
    if (!handle)
        return true;
    std::lock_guard<std::mutex> lock(handle->mutex);
    return handle->done;
}

http_response http_take(const http_handle& handle)
{
    if (!handle)
        return {};
    std::lock_guard<std::mutex> lock(handle->mutex);
    if (!handle->done)
        return {};
    return std::move(handle->response);
}

int http_running_count()
{
    return running_count.load();
}
