/*
 * Renders the development sign-in page and plain message pages as complete HTML strings. Every
 * caller-supplied text goes through htmlEscape before it enters markup. page() wraps content in
 * one shared shell carrying kStyle, and pageCsp() allows exactly that style sheet by its SHA-256
 * hash, so the two must stay in step. The sign-in form posts the hidden attempt token with either
 * the clicked person's e-mail or the typed address plus use_typed.
 */
#include "auth/signin_page.h"

#include "util/crypto.h"

namespace velmora::auth {

// Replaces the five characters HTML treats specially, so the text cannot close an element or a
// single- or double-quoted attribute; for example Tom & "Jo" becomes Tom &amp; &quot;Jo&quot;.
std::string htmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

namespace {
// Any edit here changes the hash pageCsp() computes from this same constant, so the style must
// only ever reach pages through page(), byte for byte.
const char* kStyle =
    "body{font-family:system-ui,sans-serif;background:#F6F6F5;color:#1d1d1f;margin:0;padding:2rem}"
    "main{max-width:34rem;margin:0 auto;background:#fff;border-radius:12px;padding:2rem;"
    "box-shadow:0 2px 12px rgba(0,0,0,.08)}h1{font-size:1.4rem;margin-top:0}"
    "ul{list-style:none;padding:0}li{margin:.5rem 0}"
    "button{font:inherit;padding:.6rem 1rem;border-radius:8px;border:1px solid #8A4AF3;"
    "background:#fff;cursor:pointer;width:100%;text-align:left}"
    "button:hover,button:focus{background:#f1e9fe;outline:2px solid #8A4AF3}"
    ".role{color:#666;font-size:.9rem}label{display:block;margin:1.5rem 0 .4rem}"
    "input[type=email]{font:inherit;width:100%;box-sizing:border-box;padding:.6rem;border:1px solid #999;"
    "border-radius:8px}.note{color:#666;font-size:.9rem}";

}  // namespace

// Built once on first call; the hash covers kStyle exactly as page() places it between the style
// tags, so any other inline style would be refused by the browser.
const std::string& pageCsp() {
  static const std::string kPolicy = "default-src 'none'; style-src 'sha256-" + sha256Base64(kStyle) +
                                     "'; frame-ancestors 'none'; base-uri 'none'";
  return kPolicy;
}

namespace {
std::string page(const std::string& title, const std::string& content) {
  return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<meta name=\"referrer\" content=\"" + std::string(kPageReferrerPolicy) + "\"><title>" +
         htmlEscape(title) + "</title><style>" + kStyle + "</style></head><body><main>" + content +
         "</main></body></html>";
}
}  // namespace

std::string signInPage(const std::vector<Person>& people, const std::string& attemptToken,
                       const std::string& orgName, const std::string& notice) {
  // An empty organisation name falls back to the product name in the heading.
  std::string html = "<h1>Sign in to " + htmlEscape(orgName.empty() ? "Velmora Time" : orgName) + "</h1>";
  html += "<p class=\"note\">Development sign-in: choose a person of this workspace or enter an e-mail address.</p>";
  if (!notice.empty()) html += "<p role=\"alert\">" + htmlEscape(notice) + "</p>";
  html += "<form method=\"post\" action=\"/api/auth/smartsheet/callback\">";
  html += "<input type=\"hidden\" name=\"attempt\" value=\"" + htmlEscape(attemptToken) + "\">";
  html += "<ul aria-label=\"People\">";
  for (const auto& p : people) {
    // Each person is a submit button named email whose value is the address, so only the clicked
    // button's e-mail is sent with the form.
    html += "<li><button type=\"submit\" name=\"email\" value=\"" + htmlEscape(p.user.email) + "\">" +
            htmlEscape(p.user.name) + " &lt;" + htmlEscape(p.user.email) + "&gt; <span class=\"role\">" +
            htmlEscape(p.membership.role) + "</span></button></li>";
  }
  html += "</ul>";
  html += "<label for=\"typed-email\">E-mail address</label>";
  html += "<input id=\"typed-email\" type=\"email\" name=\"typed_email\" autocomplete=\"email\" maxlength=\"254\">";
  html += "<p><button type=\"submit\" name=\"use_typed\" value=\"1\">Sign in with this e-mail</button></p>";
  html += "</form>";
  return page("Sign in", html);
}

std::string messagePage(const std::string& title, const std::string& message) {
  return page(title, "<h1>" + htmlEscape(title) + "</h1><p>" + htmlEscape(message) + "</p>");
}

}  // namespace velmora::auth
