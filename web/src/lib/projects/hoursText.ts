// Hours on the project pages: one decimal and "h", so 0 reads "0.0h".
export function hoursText(seconds: number): string {
  return `${(seconds / 3600).toFixed(1)}h`;
}
