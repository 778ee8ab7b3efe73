import "@testing-library/jest-dom/vitest";
import { configure } from "@testing-library/react";

// The suite runs on shared two-core machines beside builds, where a Service
// answer can take more than the library's default second. A real failure
// still ends the wait, only later.
configure({ asyncUtilTimeout: 5000 });
