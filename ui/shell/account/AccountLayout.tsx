import type { ReactNode } from 'react';
import { Backdrop, type BackdropKind } from '../backdrops/Backdrop';
import './account.css';

interface Props {
  backdrop: BackdropKind;
  boot?: boolean;
  children: ReactNode;
}

/** The shared look of the account screens: dark ground, animated backdrop, centred card. */
export function AccountLayout({ backdrop, boot, children }: Props) {
  return (
    <div className="account-screen">
      <Backdrop kind={backdrop} boot={boot} />
      <main className="account-card">{children}</main>
    </div>
  );
}

export function Logo() {
  return <img className="account-logo" src="/logo.svg" alt="KELT DUZE Logo" width={72} height={72} />;
}
