export function Skeleton({ rows = 5, columns = 1 }: { rows?: number; columns?: number }) {
  return (
    <div className="skeleton" role="status" aria-label="Loading">
      {Array.from({ length: rows }, (_, row) => (
        <div key={row} className="skeleton__row" style={{ gridTemplateColumns: `repeat(${columns}, 1fr)` }}>
          {Array.from({ length: columns }, (_, column) => (
            <span key={column} className="skeleton__bar" />
          ))}
        </div>
      ))}
    </div>
  );
}
