import { useCallback } from 'react';
import { useNavigate } from 'react-router';
import { clearSession } from '../lib/session';

/** Logout: forget the session in both stores, then show the login screen. */
export function useLogout(): () => void {
  const navigate = useNavigate();
  return useCallback(() => {
    clearSession();
    navigate('/login', { replace: true });
  }, [navigate]);
}
