import { useEffect, useState } from "react";

function twoDigits(n: number): string {
  return String(n).padStart(2, "0");
}

/** Local time on a 24-hour clock, hours and minutes large and the seconds small; ticks on each whole second. */
export function LiveClock() {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout>;
    const schedule = () => {
      timer = setTimeout(() => {
        setNow(new Date());
        schedule();
      }, 1000 - (Date.now() % 1000));
    };
    schedule();
    return () => clearTimeout(timer);
  }, []);
  const hours = twoDigits(now.getHours());
  const minutes = twoDigits(now.getMinutes());
  return (
    // Decoration: a clock read out every second would drown everything else.
    <p className="signin-clock" aria-hidden="true">
      <span className="signin-clock__main">
        {hours}:{minutes}
      </span>
      <span className="signin-clock__seconds">{twoDigits(now.getSeconds())}</span>
    </p>
  );
}
