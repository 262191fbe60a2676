// Requests to the container service with the stored client certificate.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/error.h"
#include "support/http_client.h"

namespace qc {

inline constexpr const char* nginx_port = "8443";
inline constexpr const char* Ver_Num = "v3";

// The body-less request: client key pair of the URL's host, server checked against its
// ca.pem, token and space headers when not empty. Fails the command (never returns an error)
// on a key-pair, CA, URL or transport problem; any HTTP status is returned to the caller.
HttpResponse Request(const std::string& url, const std::string& method, const std::string& tok,
                     const std::string& space_id);

// The same request with the key pair and CA of `certDir` (init's namespace request uses the set
// it has just stored, whose directory keeps a port that the service address names).
HttpResponse RequestWithCertDir(const std::string& certDir, const std::string& url, const std::string& method,
                                const std::string& tok, const std::string& space_id);

// The body-less request for work on a thread other than the command's own. Request ends the
// command where it fails, printing "FAILED" at once on the calling thread; a task must not print
// that line itself, or it would appear out of place (and once per failing task). TaskRequest
// takes the same steps and writes the same traces, but returns every failure as an error whose
// message is the text Request fails with, so the command's thread can raise it when it comes to
// that task's result.
Result<HttpResponse> TaskRequest(const std::string& url, const std::string& method, const std::string& tok,
                                 const std::string& space_id);

// RequestWithCertDir with its failures returned the same way.
Result<HttpResponse> TryRequestWithCertDir(const std::string& certDir, const std::string& url,
                                           const std::string& method, const std::string& tok,
                                           const std::string& space_id);

// Loads the libraries that requests use (libcurl, OpenSSL) ahead of the first request. A load
// failure is kept and reported by the first request.
void LoadHttpsLibraries();

// How a request with a body ends the command when the client key pair cannot be loaded.
enum class KeyPairFailure {
  // "FAILED", then "Error on loading client key pair.".
  Failed,
  // "Error loading client key pair" and the load error's text on two lines of standard
  // output, exit status 1, no "FAILED" (the route commands).
  ReportAndExit,
};

// The same connection set-up with a JSON body and the caller's own headers. Traces
// "Cert: " "Load cert successfully" once the key pair is loaded; the traces of the exchange
// itself are the caller's. Fails the command on a CA, URL or transport problem.
HttpResponse RequestWithBody(const std::string& url, const std::string& method,
                             const std::vector<std::pair<std::string, std::string>>& headers,
                             const std::string& body, KeyPairFailure onKeyPairFailure = KeyPairFailure::Failed);

// The host of a service URL: the scheme removed, then the text before the first ":" (or "/").
std::string RequestHost(const std::string& url);

// The trace form of headers: "map[Name:[value] ...]", names in ascending order, the values of
// the `masked` headers (names compared ignoring case) replaced by the trace mask.
std::string HeadersTrace(const std::vector<std::pair<std::string, std::string>>& headers,
                         const std::vector<std::string>& masked = {});

}  // namespace qc
