import { EMPTY_CSV, readCsv, UNCLOSED_QUOTE } from "./csv";

const BOM = "\uFEFF";

test.each<[string, string, { headers?: string[]; values?: Record<string, string>[]; errors?: string[] }]>([
  ["a byte-order mark before the header", `${BOM}name,email\nAda,ada@example.com\n`, { headers: ["name", "email"], values: [{ name: "Ada", email: "ada@example.com" }] }],
  ["a quoted comma with a doubled quote", 'name,note\n"Lane, ""Ada""",x\n', { values: [{ name: 'Lane, "Ada"', note: "x" }] }],
  ["a quote inside a cell stays text", 'name,note\nAda "the" Lane,x\n', { values: [{ name: 'Ada "the" Lane', note: "x" }] }],
  ["text after a closing quote", 'name,note\n"Ada"Lane,x', { values: [{ name: "AdaLane", note: "x" }] }],
  ["a quoted line break stays in the cell", 'name,note\n"two\nlines",x\n', { values: [{ name: "two\nlines", note: "x" }] }],
  ["an unclosed quote", 'name,note\n"Ada,x\n', { errors: [UNCLOSED_QUOTE] }],
  ["carriage returns before line feeds", "name,email\r\nAda,ada@example.com\r\n\r\nBea,bea@example.com", { values: [{ name: "Ada", email: "ada@example.com" }, { name: "Bea", email: "bea@example.com" }] }],
  ["a spaced and hyphenated header", "Name ,Weekly-Capacity  Hours\nAda,37.5\n", { headers: ["name", "weekly_capacity_hours"], values: [{ name: "Ada", weekly_capacity_hours: "37.5" }] }],
  ["a repeated column", "name,Name\nAda,Lane\n", { errors: ["Duplicate column: name"] }],
  ["missing cells read as empty and cells are trimmed", "name,email,role\n  Ada  \n", { values: [{ name: "Ada", email: "", role: "" }] }],
  ["blank rows and rows of empty cells are dropped", "name,email\n\n , \nAda,a@b.co\n", { values: [{ name: "Ada", email: "a@b.co" }] }],
  ["nothing but blank lines", "\r\n , \n", { errors: [EMPTY_CSV] }],
  ["only a byte-order mark", BOM, { errors: [EMPTY_CSV] }],
])("%s", (_case, text, expected) => {
  const table = readCsv(text);
  if (expected.headers) expect(table.headers).toEqual(expected.headers);
  if (expected.values) expect(table.records.map((r) => r.values)).toEqual(expected.values);
  expect(table.errors).toEqual(expected.errors ?? []);
});

test("an extra cell is reported with the row's position counting the header and ignoring blank rows", () => {
  const table = readCsv("name,email\nAda,a@b.co\n\nBea,b@b.co,extra\n");
  expect(table.errors).toEqual(["Row 3: too many columns"]);
  expect(table.records.map((r) => r.row)).toEqual([2, 3]);
});
