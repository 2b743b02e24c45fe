// What the workspace hands to every mode page it mounts.
export interface ModePageProps {
  narrow: boolean;
}

export interface DialogProps {
  onClose(): void;
}
