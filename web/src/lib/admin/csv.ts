// Reads the spreadsheets people fill in for workspace setup. Spreadsheet
// programs differ in line endings, byte-order marks and quoting, so the
// reader accepts all of those and reports anything it cannot read plainly
// instead of guessing.

export interface CsvRecord {
  /** The row's position in the file, the header being row 1 (blank rows not counted). */
  row: number;
  values: Record<string, string>;
}

export interface CsvTable {
  headers: string[];
  records: CsvRecord[];
  errors: string[];
}

export const UNCLOSED_QUOTE = "CSV contains an unclosed quoted value";
export const EMPTY_CSV = "The CSV file is empty";

/** Splits text into rows of raw cells, or returns null when a quoted value is never closed. */
export function splitCsv(text: string): string[][] | null {
  const source = text.startsWith("\uFEFF") ? text.slice(1) : text;
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = "";
  let quoted = false;
  let atCellStart = true;

  const endCell = () => {
    row.push(cell);
    cell = "";
    atCellStart = true;
  };
  const endRow = () => {
    endCell();
    rows.push(row);
    row = [];
  };

  for (let i = 0; i < source.length; i += 1) {
    const char = source[i]!;
    if (quoted) {
      if (char !== '"') {
        cell += char;
      } else if (source[i + 1] === '"') {
        cell += '"';
        i += 1;
      } else {
        quoted = false;
      }
      continue;
    }
    if (char === '"' && atCellStart) {
      quoted = true;
      atCellStart = false;
    } else if (char === ",") {
      endCell();
    } else if (char === "\n") {
      endRow();
    } else if (char === "\r" && source[i + 1] === "\n") {
      // Dropped: the line feed that follows ends the row.
    } else {
      cell += char;
      atCellStart = false;
    }
  }
  if (quoted) return null;
  if (cell !== "" || row.length > 0) endRow();
  return rows.filter((cells) => cells.some((c) => c.trim() !== ""));
}

/** "Weekly-Capacity  Hours" and "weekly_capacity_hours" name the same column. */
export function normaliseHeader(name: string): string {
  return name.trim().toLowerCase().replace(/[\s-]+/g, "_");
}

export function readCsv(text: string): CsvTable {
  const rows = splitCsv(text);
  if (rows === null) return { headers: [], records: [], errors: [UNCLOSED_QUOTE] };
  if (rows.length === 0) return { headers: [], records: [], errors: [EMPTY_CSV] };

  const headers = rows[0]!.map(normaliseHeader);
  const seen = new Set<string>();
  for (const header of headers) {
    if (seen.has(header)) return { headers, records: [], errors: [`Duplicate column: ${header}`] };
    seen.add(header);
  }

  const errors: string[] = [];
  const records = rows.slice(1).map((cells, index) => {
    const row = index + 2;
    if (cells.length > headers.length) errors.push(`Row ${row}: too many columns`);
    const values = Object.fromEntries(headers.map((header, column) => [header, (cells[column] ?? "").trim()]));
    return { row, values };
  });
  return { headers, records, errors };
}
