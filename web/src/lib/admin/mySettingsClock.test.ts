import { nearestCardIndex } from "./mySettingsClock";

test.each([
  [0, 0],
  [130, 1],
  [149, 1],
  [151, 2],
  [10_000, 5],
])("scrolled to %i px, card %i is the current one", (scrollLeft, index) => {
  expect(nearestCardIndex([0, 100, 200, 300, 400, 500], scrollLeft)).toBe(index);
});
