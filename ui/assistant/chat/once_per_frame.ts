// A streamed answer changes the chat's state with every piece, thousands of times a second at
// full speed. The chat is drawn at most once per animation frame, with the state as it stands
// then; everything else reads the store as it is at once.

type Subscribe = (listener: () => void) => () => void;

/** The same subscription, its changes told at most once per animation frame. */
export function oncePerFrame(subscribe: Subscribe): Subscribe {
  return (onChange) => {
    let frame: number | null = null;
    const unsubscribe = subscribe(() => {
      frame ??= requestAnimationFrame(() => {
        frame = null;
        onChange();
      });
    });
    return () => {
      if (frame !== null) cancelAnimationFrame(frame);
      unsubscribe();
    };
  };
}
