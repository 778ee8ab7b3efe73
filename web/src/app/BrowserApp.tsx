import { BrowserRouter } from "react-router";
import { BrowserRoutes } from "./routes/browserRoutes";
import { TitleSync } from "./TitleSync";

export { TitleSync } from "./TitleSync";

export default function BrowserApp() {
  return (
    <BrowserRouter>
      <TitleSync />
      <BrowserRoutes />
    </BrowserRouter>
  );
}
