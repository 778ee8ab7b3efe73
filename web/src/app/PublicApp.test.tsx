import { render } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { PublicRoutes } from "./PublicApp";

describe("the sessionless application", () => {
  it("hands any other path to the full application with a fresh load", async () => {
    const assign = vi.fn();
    vi.spyOn(window, "location", "get").mockReturnValue({ ...window.location, assign });
    render(
      <MemoryRouter initialEntries={["/day?view=week#top"]}>
        <PublicRoutes />
      </MemoryRouter>,
    );
    await vi.waitFor(() => expect(assign).toHaveBeenCalledWith("/day?view=week#top"));
    vi.restoreAllMocks();
  });
});
