#pragma once
// The development sign-in page that stands in for the identity provider.
#include <string>
#include <vector>

#include "domain/records.h"

namespace velmora::auth {

std::string htmlEscape(const std::string& text);
std::string signInPage(const std::vector<Person>& people, const std::string& attemptToken,
                       const std::string& orgName, const std::string& notice);
std::string messagePage(const std::string& title, const std::string& message);
// Browsers send a form's Origin only when the page's referrer policy lets the
// origin go out; under "no-referrer" Chromium sends "Origin: null" and the
// sign-in form's same-origin check would refuse every person's click.
// "same-origin" keeps referrers (which carry the attempt's query) off every
// other site.
inline constexpr const char* kPageReferrerPolicy = "same-origin";

// The security policy every page of this kind carries: no script at all,
// no other resources, only the pages' own style sheet (allowed by its hash,
// so injected markup could not style itself either), no framing.
const std::string& pageCsp();

}  // namespace velmora::auth
