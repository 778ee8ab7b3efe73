// What a browser loads for a page opened without an account (a customer's
// decision link): the router and that page, never the signed-in
// application, its frame or its session guards.
import { useEffect } from "react";
import { BrowserRouter, Route, Routes, useLocation } from "react-router";
import { LazyPage } from "./routes/LazyPage";
import { CustomerAuthorisationPage } from "./routes/pages";
import { TitleSync } from "./TitleSync";

/** Any other path belongs to the full application: load it afresh. */
function LeaveForApplication() {
  const { pathname, search, hash } = useLocation();
  useEffect(() => window.location.assign(pathname + search + hash), [pathname, search, hash]);
  return null;
}

export function PublicRoutes() {
  return (
    <Routes>
      <Route path="/customer-authorisations/:token" element={<LazyPage page={CustomerAuthorisationPage} />} />
      <Route path="*" element={<LeaveForApplication />} />
    </Routes>
  );
}

export default function PublicApp() {
  return (
    <BrowserRouter>
      <TitleSync />
      <PublicRoutes />
    </BrowserRouter>
  );
}
