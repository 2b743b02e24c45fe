import { LaterDialog } from '../../workspace/screen/LaterDialog';

export interface SettingsDialogProps {
  onClose(): void;
  onLogout(): void;
}

export default function SettingsDialog({ onClose }: SettingsDialogProps) {
  return <LaterDialog title="Settings" onClose={onClose} />;
}
