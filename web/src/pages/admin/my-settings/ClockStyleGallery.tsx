import { useEffect, useId, useRef, useState } from "react";
import { AnimatedClock } from "../../../components/time/AnimatedClock";
import { nearestCardIndex } from "../../../lib/admin/mySettingsClock";
import { CLOCK_STYLES, type ClockPreferences, type ClockStyle } from "../../../lib/time/clockPreferences";

interface Props {
  preferences: ClockPreferences;
  previewSeconds: number;
  onSelect: (style: ClockStyle) => void;
}

// Scrolling settles over several events; the current card is decided once
// it has been still this long.
const SCROLL_SETTLE_MS = 120;

/**
 * The six clock styles as one radio group (arrow keys move the choice) in a
 * horizontally scrolling row. The "current" card is the one in view, which
 * the position and the previous/next buttons follow; choosing is separate.
 */
export function ClockStyleGallery({ preferences, previewSeconds, onSelect }: Props) {
  const name = useId();
  const titleId = useId();
  const rowRef = useRef<HTMLDivElement>(null);
  const cardRefs = useRef<(HTMLLabelElement | null)[]>([]);
  const [current, setCurrent] = useState(() => Math.max(0, CLOCK_STYLES.findIndex((s) => s.id === preferences.style)));
  // Set while the page itself scrolls to a card, so the scroll it causes does
  // not pick another card (the last cards cannot reach the left edge).
  const scrollingTo = useRef<number | null>(null);
  const settle = useRef<number | undefined>(undefined);

  const showCard = (index: number) => {
    setCurrent(index);
    scrollingTo.current = index;
    cardRefs.current[index]?.scrollIntoView?.({ behavior: "smooth", block: "nearest", inline: "start" });
  };

  useEffect(() => {
    const row = rowRef.current;
    if (!row) return;
    const onScroll = () => {
      window.clearTimeout(settle.current);
      settle.current = window.setTimeout(() => {
        if (scrollingTo.current !== null) {
          scrollingTo.current = null;
          return;
        }
        const lefts = cardRefs.current.map((card) => (card ? card.offsetLeft - row.offsetLeft : 0));
        setCurrent(nearestCardIndex(lefts, row.scrollLeft));
      }, SCROLL_SETTLE_MS);
    };
    // A person taking over the scroll cancels the page's own.
    const onManual = () => {
      scrollingTo.current = null;
    };
    row.addEventListener("scroll", onScroll, { passive: true });
    row.addEventListener("wheel", onManual, { passive: true });
    row.addEventListener("pointerdown", onManual);
    row.addEventListener("touchstart", onManual, { passive: true });
    return () => {
      window.clearTimeout(settle.current);
      row.removeEventListener("scroll", onScroll);
      row.removeEventListener("wheel", onManual);
      row.removeEventListener("pointerdown", onManual);
      row.removeEventListener("touchstart", onManual);
    };
  }, []);

  return (
    <fieldset className="clock-gallery" aria-labelledby={titleId}>
      <div className="clock-gallery__header">
        <div>
          <legend id={titleId} className="my-settings__label">
            Clock style
          </legend>
          <p className="my-settings__hint">Scroll through the gallery and select your preferred animation.</p>
        </div>
        <div className="clock-gallery__nav">
          <button type="button" className="button button--ghost" aria-label="Previous clock style" disabled={current === 0} onClick={() => showCard(current - 1)}>
            <span aria-hidden="true">‹</span>
          </button>
          <span className="clock-gallery__position" aria-live="polite">
            {current + 1} of {CLOCK_STYLES.length}
          </span>
          <button
            type="button"
            className="button button--ghost"
            aria-label="Next clock style"
            disabled={current === CLOCK_STYLES.length - 1}
            onClick={() => showCard(current + 1)}
          >
            <span aria-hidden="true">›</span>
          </button>
        </div>
      </div>
      <div className="clock-gallery__row" ref={rowRef}>
        {CLOCK_STYLES.map((style, index) => {
          const selected = preferences.style === style.id;
          return (
            <label
              key={style.id}
              ref={(card) => {
                cardRefs.current[index] = card;
              }}
              className={`clock-card${selected ? " clock-card--selected" : ""}${index === current ? " clock-card--current" : ""}`}
            >
              <input
                type="radio"
                className="clock-card__radio"
                name={name}
                value={style.id}
                checked={selected}
                aria-labelledby={`${name}-${style.id}-label`}
                aria-describedby={`${name}-${style.id}-description`}
                onChange={() => {
                  onSelect(style.id);
                  showCard(index);
                }}
              />
              <span id={`${name}-${style.id}-label`} className="clock-card__label">
                {style.label}
              </span>
              <span id={`${name}-${style.id}-description`} className="clock-card__description">
                {style.description}
              </span>
              <span className="clock-card__preview" aria-hidden="true">
                <AnimatedClock elapsedSeconds={previewSeconds} preferences={{ ...preferences, style: style.id }} />
              </span>
            </label>
          );
        })}
      </div>
    </fieldset>
  );
}
